// The bounded NUL scan, for every vector width: the length of a text up to
// its first NUL, never more than `limit`, reading nothing on a page the text
// does not reach. Included only by the files that build each path.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace rueckgabe {

// The scan loads whole aligned blocks, so it reads bytes ahead of the text
// and past its NUL, and masks them off: the address sanitizer must not watch
// it.
#if defined(__clang__) || defined(__GNUC__)
#define RUECKGABE_UNWATCHED __attribute__((no_sanitize("address")))
#else
#define RUECKGABE_UNWATCHED __declspec(no_sanitize_address)
#endif

template <class Lanes>
RUECKGABE_UNWATCHED std::size_t scan_for_nul(const char* text, std::size_t limit) noexcept {
  constexpr std::size_t kBlock = Lanes::kWidth;
  constexpr std::size_t kGroup = Lanes::kGroupBlocks * kBlock;
  if (text == nullptr || limit == 0) {
    return 0;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  const auto skew = static_cast<unsigned>(address % kBlock);
  const char* block = text - skew;

  // Bit i of `hits` stands for text[seen + i]; the first block starts ahead
  // of the text, so its leading lanes are shifted out.
  std::uint32_t hits = Lanes::nul_mask(block) >> skew;
  std::size_t seen = 0;
  std::size_t next = kBlock - skew;
  while (hits == 0) {
    if (next >= limit) {
      return limit;
    }
    block += kBlock;
    seen = next;
    while (reinterpret_cast<std::uintptr_t>(block) % kGroup == 0 && seen < limit && !Lanes::group_has_nul(block)) {
      block += kGroup;
      seen += kGroup;
    }
    if (seen >= limit) {
      return limit;
    }
    hits = Lanes::nul_mask(block);
    next = seen + kBlock;
  }
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long lowest = 0;
  _BitScanForward(&lowest, hits);
#else
  const auto lowest = static_cast<unsigned>(__builtin_ctz(hits));
#endif
  const std::size_t at = seen + lowest;
  return at < limit ? at : limit;
}

}  // namespace rueckgabe
