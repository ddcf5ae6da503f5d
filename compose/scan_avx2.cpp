// Built with AVX2 enabled; called only where avx2_usable() holds.
#include "scan.h"

#include <immintrin.h>

namespace rueckgabe {
namespace {

struct avx2_lanes {
  static constexpr std::size_t kWidth = 32;
  static constexpr std::size_t kGroupBlocks = 8;

  RUECKGABE_UNWATCHED static std::uint32_t nul_mask(const char* block) noexcept {
    const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())));
  }

  // The unsigned minimum of the blocks has a zero lane exactly when one of
  // them does: one compare for the whole group.
  RUECKGABE_UNWATCHED static bool group_has_nul(const char* group) noexcept {
    const auto* at = reinterpret_cast<const __m256i*>(group);
    const __m256i low = _mm256_min_epu8(_mm256_min_epu8(_mm256_load_si256(at), _mm256_load_si256(at + 1)),
                                        _mm256_min_epu8(_mm256_load_si256(at + 2), _mm256_load_si256(at + 3)));
    const __m256i high = _mm256_min_epu8(_mm256_min_epu8(_mm256_load_si256(at + 4), _mm256_load_si256(at + 5)),
                                         _mm256_min_epu8(_mm256_load_si256(at + 6), _mm256_load_si256(at + 7)));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(low, high), _mm256_setzero_si256())) != 0;
  }
};

}  // namespace

std::size_t scan_avx2(const char* text, std::size_t limit) noexcept { return scan_for_nul<avx2_lanes>(text, limit); }

}  // namespace rueckgabe
