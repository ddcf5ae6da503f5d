// One writer, for copy and fill alike, for every block width. Each path's
// blocks are instantiated only by code built for that path's instruction
// set: the AVX2 ones in avx2.cpp, whose lanes type is its own; the SSE2 ones
// wherever the baseline is, since SSE2 is the baseline. ARM64 has NEON
// alone, so one set.
//
// The string instructions (rep movsb / rep stosb) slow down by an order of
// magnitude when the destination lies a few bytes after the source modulo
// 4 KiB, which is where a caller's freshly allocated text and our result
// block often lie. These loops have no such placement: unaligned loads,
// aligned stores, four blocks in flight, the ragged ends written by
// overlapping unaligned stores. A compiler may still take such a loop for a
// copy or fill and call the C runtime's memcpy or memset, which the library
// does not link: GCC does so with the ARM64 fill's block loop, so the ARM64
// builds are freestanding (cmake/RueckgabeOptions.cmake), and the
// compose_calls_no_runtime test of the host and host-arm64 builds fails on
// any such call.
#pragma once

#include "result_parts.h"

#include <cstddef>
#include <cstdint>

namespace rueckgabe {

// What the writer stores: a copy's source bytes, or a fill's one byte over
// and over, each read at an offset from the start of the run being written.
// `Lanes` gives the blocks, built for its own instruction set.
template <class Lanes>
struct copied {
  const char* from;
  [[nodiscard]] typename Lanes::block block(std::size_t at) const noexcept { return Lanes::load(from + at); }
  [[nodiscard]] typename Lanes::small_block small16(std::size_t at) const noexcept { return Lanes::load16(from + at); }
  [[nodiscard]] typename Lanes::small_block small8(std::size_t at) const noexcept { return Lanes::load8(from + at); }
  [[nodiscard]] typename Lanes::small_block small4(std::size_t at) const noexcept { return Lanes::load4(from + at); }
  [[nodiscard]] char byte(std::size_t at) const noexcept { return from[at]; }
  [[nodiscard]] copied after(std::size_t count) const noexcept { return {from + count}; }
};

template <class Lanes>
struct repeated {
  char value;
  [[nodiscard]] typename Lanes::block block(std::size_t /*at*/) const noexcept { return Lanes::splat(value); }
  [[nodiscard]] typename Lanes::small_block small16(std::size_t /*at*/) const noexcept { return Lanes::splat16(value); }
  [[nodiscard]] typename Lanes::small_block small8(std::size_t /*at*/) const noexcept { return Lanes::splat16(value); }
  [[nodiscard]] typename Lanes::small_block small4(std::size_t /*at*/) const noexcept { return Lanes::splat16(value); }
  [[nodiscard]] char byte(std::size_t /*at*/) const noexcept { return value; }
  [[nodiscard]] repeated after(std::size_t /*count*/) const noexcept { return *this; }
};

// `count` bytes from `to`, read from `source` (copied or repeated). `Lanes`
// gives the block width, unaligned load and store, aligned store and a block
// of one repeated byte, and the 16-, 8- and 4-byte small blocks below a
// block's width. Every store lies within the run: a part shorter than a block
// is written in small blocks, the last of them overlapping the one before.
template <class Lanes, class Source>
inline void write_run(char* to, const Source& source, std::size_t count) noexcept {
  using block = typename Lanes::block;
  constexpr std::size_t kWidth = Lanes::kWidth;
  static_assert(kWidth >= 16 && (kWidth & (kWidth - 1)) == 0, "a block is 16 bytes or a larger power of two");
  if (count < 16) {
    // Two overlapping small blocks of the largest size that fits.
    if (count >= 8) {
      const auto head = source.small8(0);
      const auto tail = source.small8(count - 8);
      Lanes::store8(to, head);
      Lanes::store8(to + count - 8, tail);
    } else if (count >= 4) {
      const auto head = source.small4(0);
      const auto tail = source.small4(count - 4);
      Lanes::store4(to, head);
      Lanes::store4(to + count - 4, tail);
    } else if (count != 0) {
      // 1 to 3 bytes: first, middle and last cover them all.
      const char first = source.byte(0);
      const char middle = source.byte(count / 2);
      const char last = source.byte(count - 1);
      to[0] = first;
      to[count / 2] = middle;
      to[count - 1] = last;
    }
    return;
  }
  if (count <= 32) {
    const auto head = source.small16(0);
    const auto tail = source.small16(count - 16);
    Lanes::store16(to, head);
    Lanes::store16(to + count - 16, tail);
    return;
  }
  if constexpr (kWidth > 32) {
    if (count < kWidth) {
      for (std::size_t at = 0; at < count - 16; at += 16) {
        Lanes::store16(to + at, source.small16(at));
      }
      Lanes::store16(to + count - 16, source.small16(count - 16));
      return;
    }
  }
  const block head = source.block(0);
  const block tail = source.block(count - kWidth);
  if (count <= 2 * kWidth) {
    Lanes::store(to, head);
    Lanes::store(to + count - kWidth, tail);
    return;
  }
  // The head covers the bytes up to the first aligned block of `to`, the tail
  // whatever the blocks leave over at the end.
  Lanes::store(to, head);
  const std::size_t skip = kWidth - reinterpret_cast<std::uintptr_t>(to) % kWidth;
  char* out = to + skip;
  Source in = source.after(skip);
  std::size_t left = count - skip;
  while (left >= 4 * kWidth) {
    const block a = in.block(0);
    const block b = in.block(kWidth);
    const block c = in.block(2 * kWidth);
    const block d = in.block(3 * kWidth);
    Lanes::store_aligned(out, a);
    Lanes::store_aligned(out + kWidth, b);
    Lanes::store_aligned(out + 2 * kWidth, c);
    Lanes::store_aligned(out + 3 * kWidth, d);
    in = in.after(4 * kWidth);
    out += 4 * kWidth;
    left -= 4 * kWidth;
  }
  while (left >= kWidth) {
    Lanes::store_aligned(out, in.block(0));
    in = in.after(kWidth);
    out += kWidth;
    left -= kWidth;
  }
  Lanes::store(to + count - kWidth, tail);
}

// The whole result in one call, so that a short text costs no more calls
// than a long one.
template <class Lanes>
inline void write_with(char* out, const result_parts& parts) noexcept {
  write_run<Lanes>(out, copied<Lanes>{parts.text}, parts.length);
  char* at = out + parts.length;
  write_run<Lanes>(at, copied<Lanes>{parts.tag}, parts.tag_size);
  write_run<Lanes>(at + parts.tag_size, repeated<Lanes>{parts.fill}, parts.run);
}

}  // namespace rueckgabe
