// SSE2 blocks for the scan and the copy loops: the baseline every x86 CPU
// that runs a supported Windows has, so any file of ours may use them, and
// the AVX2 path's file, built for more, includes none of it.
#pragma once

#include "scan.h"
#include "sse_small_blocks.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace rueckgabe {

struct sse2_lanes : sse_small_blocks<sse2_lanes> {
  using block = __m128i;
  static constexpr std::size_t kWidth = 16;
  // 256 bytes per check: the scan is bound by how many loads issue, and
  // fewer checks leave more of each cycle to the loads.
  static constexpr std::size_t kGroupBlocks = 16;

  RUECKGABE_NO_SANITIZE static std::uint32_t nul_mask(const char* at) noexcept {
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  }

  // For the group check (scan.h).
  RUECKGABE_NO_SANITIZE static block load_aligned(const char* at) noexcept {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  }
  RUECKGABE_NO_SANITIZE static block minimum(block a, block b) noexcept { return _mm_min_epu8(a, b); }
  RUECKGABE_NO_SANITIZE static bool has_nul(block bytes) noexcept {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) != 0;
  }

  static block load(const char* at) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static void store(char* at, block bytes) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes); }
  static void store_aligned(char* at, block bytes) noexcept { _mm_store_si128(reinterpret_cast<__m128i*>(at), bytes); }
  static block splat(char value) noexcept { return _mm_set1_epi8(value); }
};

}  // namespace rueckgabe
