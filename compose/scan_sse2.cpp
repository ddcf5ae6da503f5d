#include "scan.h"

#include <emmintrin.h>

namespace rueckgabe {
namespace {

struct sse2_lanes {
  static constexpr std::size_t kWidth = 16;
  static constexpr std::size_t kGroupBlocks = 8;

  RUECKGABE_UNWATCHED static std::uint32_t nul_mask(const char* block) noexcept {
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  }

  // The unsigned minimum of the blocks has a zero lane exactly when one of
  // them does: one compare for the whole group.
  RUECKGABE_UNWATCHED static bool group_has_nul(const char* group) noexcept {
    const auto* at = reinterpret_cast<const __m128i*>(group);
    const __m128i low = _mm_min_epu8(_mm_min_epu8(_mm_load_si128(at), _mm_load_si128(at + 1)),
                                     _mm_min_epu8(_mm_load_si128(at + 2), _mm_load_si128(at + 3)));
    const __m128i high = _mm_min_epu8(_mm_min_epu8(_mm_load_si128(at + 4), _mm_load_si128(at + 5)),
                                      _mm_min_epu8(_mm_load_si128(at + 6), _mm_load_si128(at + 7)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, high), _mm_setzero_si128())) != 0;
  }
};

}  // namespace

std::size_t scan_sse2(const char* text, std::size_t limit) noexcept { return scan_for_nul<sse2_lanes>(text, limit); }

}  // namespace rueckgabe
