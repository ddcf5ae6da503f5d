// Copy and fill for every vector width. Each path's blocks are instantiated
// only by code built for that path's instruction set: the AVX2 ones in
// avx2.cpp, whose lanes type is its own; the SSE2 ones wherever the baseline
// is, since SSE2 is the baseline. ARM64 has NEON alone, so one set.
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

// Fewer than 16 bytes: two overlapping pieces of the largest size that fits.
// `Lanes` gives the pieces, built for its own instruction set.
template <class Lanes>
inline void copy_short(char* to, const char* from, std::size_t count) noexcept {
  if (count >= 8) {
    const auto head = Lanes::load8(from);
    const auto tail = Lanes::load8(from + count - 8);
    Lanes::store8(to, head);
    Lanes::store8(to + count - 8, tail);
  } else if (count >= 4) {
    const auto head = Lanes::load4(from);
    const auto tail = Lanes::load4(from + count - 4);
    Lanes::store4(to, head);
    Lanes::store4(to + count - 4, tail);
  } else if (count != 0) {
    // 1 to 3 bytes: first, middle and last cover them all.
    const char first = from[0];
    const char middle = from[count / 2];
    const char last = from[count - 1];
    to[0] = first;
    to[count / 2] = middle;
    to[count - 1] = last;
  }
}

template <class Lanes>
inline void fill_short(char* to, char value, std::size_t count) noexcept {
  if (count >= 4) {
    const auto run = Lanes::splat16(value);
    if (count >= 8) {
      Lanes::store8(to, run);
      Lanes::store8(to + count - 8, run);
    } else {
      Lanes::store4(to, run);
      Lanes::store4(to + count - 4, run);
    }
  } else if (count != 0) {
    to[0] = value;
    to[count / 2] = value;
    to[count - 1] = value;
  }
}

// `Lanes` gives the block width, unaligned load and store, aligned store and
// a block of one repeated byte, and the 16-byte pieces for 16 to 32 bytes.
template <class Lanes>
inline void copy_with(char* to, const char* from, std::size_t count) noexcept {
  using block = typename Lanes::block;
  constexpr std::size_t kWidth = Lanes::kWidth;
  if (count < 16) {
    copy_short<Lanes>(to, from, count);
    return;
  }
  if (count <= 32) {
    const auto head = Lanes::load16(from);
    const auto tail = Lanes::load16(from + count - 16);
    Lanes::store16(to, head);
    Lanes::store16(to + count - 16, tail);
    return;
  }
  const block head = Lanes::load(from);
  const block tail = Lanes::load(from + count - kWidth);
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
  const char* in = from + skip;
  std::size_t left = count - skip;
  while (left >= 4 * kWidth) {
    const block a = Lanes::load(in);
    const block b = Lanes::load(in + kWidth);
    const block c = Lanes::load(in + 2 * kWidth);
    const block d = Lanes::load(in + 3 * kWidth);
    Lanes::store_aligned(out, a);
    Lanes::store_aligned(out + kWidth, b);
    Lanes::store_aligned(out + 2 * kWidth, c);
    Lanes::store_aligned(out + 3 * kWidth, d);
    in += 4 * kWidth;
    out += 4 * kWidth;
    left -= 4 * kWidth;
  }
  while (left >= kWidth) {
    Lanes::store_aligned(out, Lanes::load(in));
    in += kWidth;
    out += kWidth;
    left -= kWidth;
  }
  Lanes::store(to + count - kWidth, tail);
}

template <class Lanes>
inline void fill_with(char* to, char value, std::size_t count) noexcept {
  using block = typename Lanes::block;
  constexpr std::size_t kWidth = Lanes::kWidth;
  if (count < 16) {
    fill_short<Lanes>(to, value, count);
    return;
  }
  if (count <= 32) {
    const auto run = Lanes::splat16(value);
    Lanes::store16(to, run);
    Lanes::store16(to + count - 16, run);
    return;
  }
  const block run = Lanes::splat(value);
  Lanes::store(to, run);
  Lanes::store(to + count - kWidth, run);
  if (count <= 2 * kWidth) {
    return;
  }
  const std::size_t skip = kWidth - reinterpret_cast<std::uintptr_t>(to) % kWidth;
  char* out = to + skip;
  std::size_t left = count - skip;
  while (left >= 4 * kWidth) {
    Lanes::store_aligned(out, run);
    Lanes::store_aligned(out + kWidth, run);
    Lanes::store_aligned(out + 2 * kWidth, run);
    Lanes::store_aligned(out + 3 * kWidth, run);
    out += 4 * kWidth;
    left -= 4 * kWidth;
  }
  while (left >= kWidth) {
    Lanes::store_aligned(out, run);
    out += kWidth;
    left -= kWidth;
  }
}

// The whole result in one call, so that a short text costs no more calls
// than a long one.
template <class Lanes>
inline void write_with(char* out, const result_parts& parts) noexcept {
  copy_with<Lanes>(out, parts.text, parts.length);
  char* at = out + parts.length;
  copy_with<Lanes>(at, parts.tag, parts.tag_size);
  fill_with<Lanes>(at + parts.tag_size, parts.fill, parts.run);
}

}  // namespace rueckgabe
