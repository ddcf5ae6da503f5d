// Copy and fill for the composition, fast under every runtime we ship on.
#pragma once

#include <cstddef>
#include <cstring>

namespace rueckgabe {

// Windows C runtimes copy and fill far slower than the CPU's own string
// instructions, and the library links no runtime at all, so Windows builds use
// those instructions directly. Elsewhere the C library is the fast path.
inline void copy_bytes(char* to, const char* from, std::size_t count) noexcept {
#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
  __asm__ volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
#else
  if (count != 0) {
    std::memcpy(to, from, count);
  }
#endif
}

inline void fill_bytes(char* to, char value, std::size_t count) noexcept {
#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
  __asm__ volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
#else
  if (count != 0) {
    std::memset(to, value, count);
  }
#endif
}

}  // namespace rueckgabe
