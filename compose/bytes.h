// Copy and fill for every vector width. Each path's blocks are instantiated
// only by code built for that path's instruction set: the AVX2 ones in
// avx2.cpp, whose lanes type is its own; the SSE2 ones wherever the baseline
// is, since SSE2 is the baseline.
//
// The string instructions (rep movsb / rep stosb) slow down by an order of
// magnitude when the destination lies a few bytes after the source modulo
// 4 KiB, which is where a caller's freshly allocated text and our result
// block often lie. These loops have no such placement: unaligned loads,
// aligned stores, four blocks in flight, the ragged ends written by
// overlapping unaligned stores. No plain byte loop appears, so no compiler
// turns one into a call to a C runtime the library does not link.
#pragma once

#include "pieces.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace rueckgabe {

// Fewer than 16 bytes: two overlapping pieces of the largest size that fits.
// These use no block of `Lanes`; they take it so that each path gets its own
// copy, built for its own instruction set, which the linker cannot swap.
template <class Lanes>
inline void copy_short(char* to, const char* from, std::size_t count) noexcept {
  if (count >= 8) {
    const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + count - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), head);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + count - 8), tail);
  } else if (count >= 4) {
    const __m128i head = _mm_loadu_si32(from);
    const __m128i tail = _mm_loadu_si32(from + count - 4);
    _mm_storeu_si32(to, head);
    _mm_storeu_si32(to + count - 4, tail);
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
inline void fill_short(char* to, __m128i value, std::size_t count) noexcept {
  if (count >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), value);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + count - 8), value);
  } else if (count >= 4) {
    _mm_storeu_si32(to, value);
    _mm_storeu_si32(to + count - 4, value);
  } else if (count != 0) {
    const auto byte = static_cast<char>(_mm_cvtsi128_si32(value));
    to[0] = byte;
    to[count / 2] = byte;
    to[count - 1] = byte;
  }
}

// `Lanes` gives the block width, unaligned load and store, aligned store and
// a block of one repeated byte.
template <class Lanes>
inline void copy_with(char* to, const char* from, std::size_t count) noexcept {
  using block = typename Lanes::block;
  constexpr std::size_t kWidth = Lanes::kWidth;
  if (count < 16) {
    copy_short<Lanes>(to, from, count);
    return;
  }
  if (count <= 32) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16), tail);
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
    fill_short<Lanes>(to, _mm_set1_epi8(value), count);
    return;
  }
  if (count <= 32) {
    const __m128i run = _mm_set1_epi8(value);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), run);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16), run);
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
inline void write_with(char* out, const pieces& parts) noexcept {
  copy_with<Lanes>(out, parts.text, parts.length);
  char* at = out + parts.length;
  copy_with<Lanes>(at, parts.tag, parts.tag_size);
  fill_with<Lanes>(at + parts.tag_size, parts.fill, parts.run);
}

}  // namespace rueckgabe
