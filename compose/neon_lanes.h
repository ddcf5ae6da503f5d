// NEON blocks for the scan and the copy loops: every ARM64 CPU that runs
// Windows has them, so there is one path and nothing to ask the system.
#pragma once

#include "scan.h"

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace rueckgabe {

// Four bytes at any address, without claiming an alignment the text lacks,
// in the dialect of the compiler's target: clang-cl speaks the Microsoft one
// too, so the shipped ARM64 DLL is built with these lines.
#if defined(_MSC_VER)
using loose_u32 = __unaligned std::uint32_t;
#else
using loose_u32 = std::uint32_t __attribute__((aligned(1), may_alias));
#endif

struct neon_lanes {
  using block = uint8x16_t;
  using small_block = uint8x16_t;
  static constexpr std::size_t kWidth = 16;
  static constexpr std::size_t kGroupBlocks = 8;

  // NEON has no byte mask: each compare leaves 0xFF per NUL, weighted by
  // its place in a byte (1, 2, 4 ... 128), and three pairwise additions fold
  // the four blocks into bit i for byte i of the line.
  RUECKGABE_NO_SANITIZE static std::uint64_t line_mask(const char* line) noexcept {
    const auto* at = reinterpret_cast<const std::uint8_t*>(line);
    const uint8x16_t zero = vdupq_n_u8(0);
    const uint8x16_t weights = vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ULL));
    const uint8x16_t a = vandq_u8(vceqq_u8(vld1q_u8(at), zero), weights);
    const uint8x16_t b = vandq_u8(vceqq_u8(vld1q_u8(at + 16), zero), weights);
    const uint8x16_t c = vandq_u8(vceqq_u8(vld1q_u8(at + 32), zero), weights);
    const uint8x16_t d = vandq_u8(vceqq_u8(vld1q_u8(at + 48), zero), weights);
    const uint8x16_t folded = vpaddq_u8(vpaddq_u8(a, b), vpaddq_u8(c, d));
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(folded, folded)), 0);
  }

  // For the group check (scan.h): NEON has no byte mask, so a block's
  // compare is narrowed by four bits per byte into one 64-bit word to test.
  RUECKGABE_NO_SANITIZE static block load_aligned(const char* at) noexcept {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(at));
  }
  RUECKGABE_NO_SANITIZE static block minimum(block a, block b) noexcept { return vminq_u8(a, b); }
  RUECKGABE_NO_SANITIZE static bool has_nul(block bytes) noexcept {
    const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(vceqq_u8(bytes, vdupq_n_u8(0))), 4);
    return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0) != 0;
  }

  static std::size_t lowest_bit(std::uint64_t mask) noexcept {
#if defined(_MSC_VER)
    unsigned long at = 0;
    _BitScanForward64(&at, mask);
    return at;
#else
    return static_cast<std::size_t>(__builtin_ctzll(mask));
#endif
  }

  // NEON loads and stores take any address; the copy loops still align
  // their stores, so that none of them straddles a cache line.
  static block load(const char* at) noexcept { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(at)); }
  static void store(char* at, block bytes) noexcept { vst1q_u8(reinterpret_cast<std::uint8_t*>(at), bytes); }
  static void store_aligned(char* at, block bytes) noexcept { store(at, bytes); }
  static block splat(char value) noexcept { return vdupq_n_u8(static_cast<std::uint8_t>(value)); }

  // The small blocks of a short copy or fill, in the low bytes of a block.
  static small_block load16(const char* at) noexcept { return load(at); }
  static void store16(char* at, small_block bytes) noexcept { store(at, bytes); }
  static small_block load8(const char* at) noexcept {
    return vcombine_u8(vld1_u8(reinterpret_cast<const std::uint8_t*>(at)), vdup_n_u8(0));
  }
  static void store8(char* at, small_block bytes) noexcept {
    vst1_u8(reinterpret_cast<std::uint8_t*>(at), vget_low_u8(bytes));
  }
  static small_block load4(const char* at) noexcept {
    return vreinterpretq_u8_u32(vdupq_n_u32(*reinterpret_cast<const loose_u32*>(at)));
  }
  static void store4(char* at, small_block bytes) noexcept {
    *reinterpret_cast<loose_u32*>(at) = vgetq_lane_u32(vreinterpretq_u32_u8(bytes), 0);
  }
  static small_block splat16(char value) noexcept { return splat(value); }
};

}  // namespace rueckgabe
