// The code paths the composition chooses between at run time: SSE2, which
// every x86 CPU that runs a supported Windows has, and AVX2 where the CPU and
// the system allow it. ARM64 has NEON everywhere, so one path and no
// question. Elsewhere (host builds on other CPUs) one plain path.
#pragma once

#include "pieces.h"

#include <cstddef>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define RUECKGABE_X86 1
#else
#define RUECKGABE_X86 0
#endif

#if defined(__aarch64__) || defined(_M_ARM64)
#define RUECKGABE_ARM64 1
#else
#define RUECKGABE_ARM64 0
#endif

#if RUECKGABE_X86 || RUECKGABE_ARM64
#include "bytes.h"
#include "scan.h"
#endif
#if RUECKGABE_X86
#include "sse2_lanes.h"
#elif RUECKGABE_ARM64
#include "neon_lanes.h"
#endif

namespace rueckgabe {

struct measured {
  std::size_t length;  // up to the first NUL, never more than the limit
  bool wide;           // the AVX2 path serves this text
};

#if RUECKGABE_X86 || RUECKGABE_ARM64
// Short texts end before the choice of path, or a call, would pay for itself.
inline constexpr std::size_t kShortText = 256;
#endif

#if RUECKGABE_X86

// Each path on its own, for the choice below and for tests; the AVX2 ones
// only where avx2_usable() says so.
std::size_t scan_sse2(const char* text, std::size_t limit) noexcept;
void write_sse2(char* out, const pieces& parts) noexcept;
std::size_t scan_avx2(const char* text, std::size_t limit) noexcept;
void write_avx2(char* out, const pieces& parts) noexcept;
bool avx2_usable() noexcept;

// The bounded NUL scan. Short texts are scanned with SSE2 alone; a longer one
// asks the system afresh whether AVX2 may run, and the answer holds for the
// rest of the call. Inline, with the SSE2 writing below, so that a short
// text costs the composition no call but the allocation.
inline measured measure(const char* text, std::size_t limit) noexcept {
  const std::size_t head_limit = limit < kShortText ? limit : kShortText;
  // A short text is found within a few lines, so no group is checked here.
  const std::size_t head = scan_for_nul<sse2_lanes, false>(text, head_limit);
  if (head < head_limit || head == limit) {
    return {head, false};
  }
  const std::size_t rest = limit - head;
  const bool wide = avx2_usable();
  return {head + (wide ? scan_avx2(text + head, rest) : scan_sse2(text + head, rest)), wide};
}

// Writes the pieces back to back from `out`, on the path `measure` chose.
inline void write_pieces(char* out, const pieces& parts, bool wide) noexcept {
  if (wide) {
    write_avx2(out, parts);
  } else {
    write_with<sse2_lanes>(out, parts);
  }
}

#elif RUECKGABE_ARM64

// The path on its own, for tests: what `measure` calls past the head.
std::size_t scan_neon(const char* text, std::size_t limit) noexcept;
void write_neon(char* out, const pieces& parts) noexcept;

// As on x86, short of the choice: the head inline, the rest in one call.
inline measured measure(const char* text, std::size_t limit) noexcept {
  const std::size_t head_limit = limit < kShortText ? limit : kShortText;
  const std::size_t head = scan_for_nul<neon_lanes, false>(text, head_limit);
  if (head < head_limit || head == limit) {
    return {head, false};
  }
  return {head + scan_neon(text + head, limit - head), false};
}

inline void write_pieces(char* out, const pieces& parts, bool /*wide*/) noexcept { write_with<neon_lanes>(out, parts); }

#else

measured measure(const char* text, std::size_t limit) noexcept;
void write_pieces(char* out, const pieces& parts, bool wide) noexcept;

#endif

}  // namespace rueckgabe
