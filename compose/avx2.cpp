// The AVX2 path, built with AVX2 enabled; runs only where the system says
// AVX2 may (path_choice.h). It includes path_functions.h for its declarations and nothing of
// the baseline: whatever is built here is the AVX2 path's own.
#include "bytes.h"
#include "path_functions.h"
#include "scan.h"
#include "sse_small_blocks.h"

#include <immintrin.h>

namespace rueckgabe {
// Named, not anonymous: the Microsoft ABI names an anonymous namespace by a
// hash of the file's path, which would reach the PDB and through it the DLL's
// debug ID. No other file opens this namespace, so nothing made from the AVX2
// lanes type, the small blocks and bit scan it takes from sse_small_blocks
// included, can stand in for baseline code.
namespace avx2_only {

struct avx2_lanes : sse_small_blocks<avx2_lanes> {
  using block = __m256i;
  static constexpr std::size_t kWidth = 32;
  static constexpr std::size_t kGroupBlocks = 8;

  RUECKGABE_NO_SANITIZE static std::uint32_t nul_mask(const char* at) noexcept {
    const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())));
  }

  // For the group check (scan.h).
  RUECKGABE_NO_SANITIZE static block load_aligned(const char* at) noexcept {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
  }
  RUECKGABE_NO_SANITIZE static block minimum(block a, block b) noexcept { return _mm256_min_epu8(a, b); }
  RUECKGABE_NO_SANITIZE static bool has_nul(block bytes) noexcept {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())) != 0;
  }

  static block load(const char* at) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static void store(char* at, block bytes) noexcept { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes); }
  static void store_aligned(char* at, block bytes) noexcept {
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), bytes);
  }
  static block splat(char value) noexcept { return _mm256_set1_epi8(value); }
};

}  // namespace avx2_only

using avx2_only::avx2_lanes;
static_assert(avx2_lanes::kWidth == path_width::avx2, "compose/path_table.txt gives the AVX2 row another width");

std::size_t scan_avx2(const char* text, std::size_t limit) noexcept { return scan_for_nul<avx2_lanes>(text, limit); }

void write_avx2(char* out, const result_parts& parts) noexcept { write_with<avx2_lanes>(out, parts); }

}  // namespace rueckgabe
