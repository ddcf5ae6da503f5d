// The bounded NUL scan: the length of a text up to its first NUL, never more
// than `limit`, reading nothing on a page the text does not reach.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rueckgabe {

// The widest scan this CPU and system support.
std::size_t bounded_length(const char* text, std::size_t limit) noexcept;

#if defined(__i386__) || defined(__x86_64__)
// Each scan on its own, for tests and benchmarks; the AVX2 one only where
// avx2_usable() says so.
std::size_t scan_sse2(const char* text, std::size_t limit) noexcept;
std::size_t scan_avx2(const char* text, std::size_t limit) noexcept;
bool avx2_usable() noexcept;
#endif

// The scan loads whole aligned blocks, so it reads bytes ahead of the text
// and past its NUL, and masks them off: the address sanitizer must not watch
// it.
#define RUECKGABE_UNWATCHED __attribute__((no_sanitize("address")))

// One algorithm for every vector width. Only aligned loads: an aligned block,
// or an aligned group of blocks, never straddles a page, and each is loaded
// only while its first byte is still text under the limit, so every page
// touched holds a byte the caller vouches for. `Lanes` gives the block width,
// the blocks in a group, a block's NUL mask (bit i for byte i) and whether a
// group holds a NUL.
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
  const std::size_t at = seen + static_cast<unsigned>(__builtin_ctz(hits));
  return at < limit ? at : limit;
}

}  // namespace rueckgabe
