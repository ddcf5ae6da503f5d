// What every x86 lanes type shares: the 16-, 8- and 4-byte small blocks of a
// short copy or fill and the bit scan. `Path` is the lanes type itself, so that each
// path gets its own copy, built for its own instruction set, which the linker
// cannot swap for another path's.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace rueckgabe {

template <class Path>
struct sse_small_blocks {
  using small_block = __m128i;

  static small_block load16(const char* at) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static void store16(char* at, small_block bytes) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes); }
  static small_block load8(const char* at) noexcept { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); }
  static void store8(char* at, small_block bytes) noexcept { _mm_storel_epi64(reinterpret_cast<__m128i*>(at), bytes); }
  static small_block load4(const char* at) noexcept { return _mm_loadu_si32(at); }
  static void store4(char* at, small_block bytes) noexcept { _mm_storeu_si32(at, bytes); }
  static small_block splat16(char value) noexcept { return _mm_set1_epi8(value); }

  // In halves: a 32-bit target has no 64-bit bit scan, and the compilers
  // would call their runtime for one.
  static std::size_t lowest_bit(std::uint64_t mask) noexcept {
    const auto low = static_cast<std::uint32_t>(mask);
    return low != 0 ? lowest_bit32(low) : 32 + std::size_t{lowest_bit32(static_cast<std::uint32_t>(mask >> 32))};
  }

 private:
  static unsigned lowest_bit32(std::uint32_t mask) noexcept {
#if defined(_MSC_VER)
    unsigned long at = 0;
    _BitScanForward(&at, mask);
    return static_cast<unsigned>(at);
#else
    return static_cast<unsigned>(__builtin_ctz(mask));
#endif
  }
};

}  // namespace rueckgabe
