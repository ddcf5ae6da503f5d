/*
 * Places a block of the requested size flush against an inaccessible page, using the system's page
 * mapping calls. The constructor maps and protects, the destructor releases the whole mapping, and
 * a failed setup aborts the process.
 */
#include "guarded_buffer.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace rueckgabe::testing {

namespace {

std::size_t page_size() {
#if defined(_WIN32)
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

guarded_buffer::guarded_buffer(std::size_t size) : size_(size) {
  const std::size_t page = page_size();
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes give a body of 8192 and a mapping
  // of 12288.
  const std::size_t body = (size + page - 1) / page * page;
  mapped_ = body + page;
#if defined(_WIN32)
  mapping_ = VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  DWORD previous = 0;
  if (mapping_ == nullptr || VirtualProtect(static_cast<char*>(mapping_) + body, page, PAGE_NOACCESS, &previous) == 0) {
    std::abort();
  }
#else
  mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED || mprotect(static_cast<char*>(mapping_) + body, page, PROT_NONE) != 0) {
    std::abort();
  }
#endif
  // For those 5000 bytes the data starts at offset 3192; with size zero it points at the guard
  // page itself.
  data_ = static_cast<char*>(mapping_) + body - size;
}

guarded_buffer::~guarded_buffer() {
#if defined(_WIN32)
  VirtualFree(mapping_, 0, MEM_RELEASE);
#else
  munmap(mapping_, mapped_);
#endif
}

}  // namespace rueckgabe::testing
