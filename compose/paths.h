// The code paths the composition chooses between at run time: SSE2, which
// every x86 CPU that runs a supported Windows has, and AVX2 where the CPU and
// the system allow it.
#pragma once

#include <cstddef>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define RUECKGABE_X86 1
#else
#define RUECKGABE_X86 0
#endif

namespace rueckgabe {

struct measured {
  std::size_t length;  // up to the first NUL, never more than the limit
  bool wide;           // the AVX2 path serves this text
};

// The bounded NUL scan. Short texts are scanned with SSE2 alone; a longer one
// asks the system afresh whether AVX2 may run, and the answer holds for the
// rest of the call.
measured measure(const char* text, std::size_t limit) noexcept;

// Copy and fill on the path `measure` chose.
void copy_bytes(char* to, const char* from, std::size_t count, bool wide) noexcept;
void fill_bytes(char* to, char value, std::size_t count, bool wide) noexcept;

#if RUECKGABE_X86
// Each path on its own, for the dispatch above and for tests; the AVX2 ones
// only where avx2_usable() says so.
std::size_t scan_sse2(const char* text, std::size_t limit) noexcept;
void copy_sse2(char* to, const char* from, std::size_t count) noexcept;
void fill_sse2(char* to, char value, std::size_t count) noexcept;
std::size_t scan_avx2(const char* text, std::size_t limit) noexcept;
void copy_avx2(char* to, const char* from, std::size_t count) noexcept;
void fill_avx2(char* to, char value, std::size_t count) noexcept;
bool avx2_usable() noexcept;
#endif

}  // namespace rueckgabe
