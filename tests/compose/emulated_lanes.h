// A lanes type of any block width in plain C++, for holding the copy and fill
// (compose/bytes.h) to widths no path of ours has yet: a row whose lanes
// type is 64 bytes wide gets the same writer. An aligned store at an address
// its width does not divide is a failure of the test that made it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rueckgabe::testing {

template <std::size_t Bytes>
struct emulated_bytes {
  char bytes[Bytes];
};

template <std::size_t Width>
struct emulated_lanes {
  using block = emulated_bytes<Width>;
  using small_block = emulated_bytes<16>;
  static constexpr std::size_t kWidth = Width;

  static block load(const char* at) noexcept { return read<Width>(at); }
  static void store(char* at, const block& bytes) noexcept { std::memcpy(at, bytes.bytes, Width); }
  static void store_aligned(char* at, const block& bytes) noexcept {
    if (reinterpret_cast<std::uintptr_t>(at) % Width != 0) {
      ADD_FAILURE() << "an aligned store of " << Width << " bytes at an address " << Width << " does not divide";
    }
    store(at, bytes);
  }
  static block splat(char value) noexcept {
    block bytes;
    std::memset(bytes.bytes, value, Width);
    return bytes;
  }

  static small_block load16(const char* at) noexcept { return read<16>(at); }
  static void store16(char* at, const small_block& bytes) noexcept { std::memcpy(at, bytes.bytes, 16); }
  static small_block load8(const char* at) noexcept { return read<8>(at); }
  static void store8(char* at, const small_block& bytes) noexcept { std::memcpy(at, bytes.bytes, 8); }
  static small_block load4(const char* at) noexcept { return read<4>(at); }
  static void store4(char* at, const small_block& bytes) noexcept { std::memcpy(at, bytes.bytes, 4); }
  static small_block splat16(char value) noexcept {
    small_block bytes;
    std::memset(bytes.bytes, value, 16);
    return bytes;
  }

 private:
  // The bytes past `Count` in a small block are never stored.
  template <std::size_t Count>
      static emulated_bytes < Count<16 ? 16 : Count> read(const char* at) noexcept {
    emulated_bytes < Count<16 ? 16 : Count> bytes{};
    std::memcpy(bytes.bytes, at, Count);
    return bytes;
  }
};

}  // namespace rueckgabe::testing
