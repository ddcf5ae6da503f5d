// The bounded NUL scan, for every vector width: the length of a text up to
// its first NUL, never more than `limit`. Every load is an aligned block
// inside an aligned 64-byte line (or, past the head, a larger aligned group)
// whose first byte not yet scanned is a byte of the text or its NUL, within
// the limit. Such a line or group never crosses a page, so nothing is read
// from a page the text does not reach, though bytes before the text and
// after its NUL on those pages are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rueckgabe {

// The scan loads whole aligned blocks, so it reads bytes ahead of the text
// and past its NUL: bytes of other blocks, which another thread may be
// writing, or never written at all. They are masked off and cannot change
// the result, and the loads never leave the text's pages, so no sanitizer
// may watch them, as none watches a C library's vector strlen: not the
// address ones (a read outside the block), nor the thread one (a race with
// the neighbour's writer), nor the memory one (uninitialised bytes). Only
// the reads are hidden: the copy, the fill and the allocator stay watched.
// clang does not inline across differing sanitizer attributes, so a scan
// inlined into a watched caller stays a call there and stays unwatched.
// GCC knows no memory sanitizer and would warn of one.
#if defined(__clang__)
#define RUECKGABE_NO_SANITIZE __attribute__((no_sanitize("address", "hwaddress", "thread", "memory")))
#elif defined(__GNUC__)
#define RUECKGABE_NO_SANITIZE __attribute__((no_sanitize("address", "hwaddress", "thread")))
#else
#define RUECKGABE_NO_SANITIZE __declspec(no_sanitize_address)
#endif

// Aligned 64-byte lines: a line never straddles a page, and a short text is
// found in one or two of them rather than in one block after another.
inline constexpr std::size_t kLine = 64;

// Bit i stands for byte i of the aligned line at `line`. A lanes type whose
// compare gives no bit per byte builds the line's mask itself.
template <class Lanes>
RUECKGABE_NO_SANITIZE inline std::uint64_t line_mask(const char* line) noexcept {
  if constexpr (requires { Lanes::line_mask(line); }) {
    return Lanes::line_mask(line);
  } else {
    std::uint64_t mask = 0;
    for (std::size_t at = 0; at < kLine; at += Lanes::kWidth) {
      mask |= static_cast<std::uint64_t>(Lanes::nul_mask(line + at)) << at;
    }
    return mask;
  }
}

// The unsigned minimum of the `Count` aligned blocks from `group`: it has a
// zero byte exactly when one of them does, so one compare (`Lanes::has_nul`)
// checks them all. Paired as a tree, so that no minimum waits on more than
// the two below it; the group's width is the lanes type's kGroupBlocks alone.
template <class Lanes, std::size_t Count = Lanes::kGroupBlocks>
RUECKGABE_NO_SANITIZE inline typename Lanes::block group_minimum(const char* group) noexcept {
  static_assert(Count != 0 && (Count & (Count - 1)) == 0, "a group is a power of two of blocks");
  if constexpr (Count == 1) {
    return Lanes::load_aligned(group);
  } else {
    constexpr std::size_t kHalf = Count / 2 * Lanes::kWidth;
    return Lanes::minimum(group_minimum<Lanes, Count / 2>(group), group_minimum<Lanes, Count / 2>(group + kHalf));
  }
}

// `Groups`: past each aligned group boundary, whole groups are checked with
// one compare before lines are looked at; worth it only for long texts.
template <class Lanes, bool Groups = true>
RUECKGABE_NO_SANITIZE std::size_t scan_for_nul(const char* text, std::size_t limit) noexcept {
  constexpr std::size_t kGroup = Lanes::kGroupBlocks * Lanes::kWidth;
  static_assert(kGroup % kLine == 0 && kLine % Lanes::kWidth == 0);
  if (text == nullptr || limit == 0) {
    return 0;
  }
  const auto skew = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(text) % kLine);
  const char* line = text - skew;

  // Bit i of `hits` stands for text[seen + i]; the first line starts ahead of
  // the text, so its leading bytes are shifted out.
  std::uint64_t hits = line_mask<Lanes>(line) >> skew;
  std::size_t seen = 0;
  std::size_t next = kLine - skew;
  while (hits == 0) {
    if (next >= limit) {
      return limit;
    }
    line += kLine;
    seen = next;
    if constexpr (Groups) {
      while (reinterpret_cast<std::uintptr_t>(line) % kGroup == 0 && seen < limit &&
             !Lanes::has_nul(group_minimum<Lanes>(line))) {
        line += kGroup;
        seen += kGroup;
      }
      if (seen >= limit) {
        return limit;
      }
    }
    hits = line_mask<Lanes>(line);
    next = seen + kLine;
  }
  const std::size_t at = seen + Lanes::lowest_bit(hits);
  return at < limit ? at : limit;
}

}  // namespace rueckgabe
