/*
 * Maps the size rounded up to whole pages plus one page more, then removes all access to that last
 * page. Data must be placed to finish at `end`; starting at `base` can leave slack before the
 * guard. If either step fails, nothing stays mapped and both pointers are null, which release
 * ignores.
 */
#include "guarded_buffer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace rueckgabe::testing {

namespace {

size_t page_size() {
#if defined(_WIN32)
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

guarded guard_after(size_t size) {
  const size_t page = page_size();
  // With 4096-byte pages, 1 gives 4096 and 4097 gives 8192; 0 gives 0, so `end` equals `base`.
  const size_t body = (size + page - 1) / page * page;
#if defined(_WIN32)
  auto* base = static_cast<char*>(VirtualAlloc(nullptr, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD previous = 0;
  if (base == nullptr || VirtualProtect(base + body, page, PAGE_NOACCESS, &previous) == 0) {
    if (base != nullptr) {
      VirtualFree(base, 0, MEM_RELEASE);
    }
    return {nullptr, nullptr};
  }
#else
  void* mapping = mmap(nullptr, body + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    return {nullptr, nullptr};
  }
  auto* base = static_cast<char*>(mapping);
  if (mprotect(base + body, page, PROT_NONE) != 0) {
    munmap(mapping, body + page);
    return {nullptr, nullptr};
  }
#endif
  return {base, base + body};
}

void release(const guarded& buffer) {
  if (buffer.base == nullptr) {
    return;
  }
#if defined(_WIN32)
  VirtualFree(buffer.base, 0, MEM_RELEASE);
#else
  munmap(buffer.base, static_cast<size_t>(buffer.end - buffer.base) + page_size());
#endif
}

}  // namespace rueckgabe::testing
