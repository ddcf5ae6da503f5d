// The result cases' data (result_cases.cpp), built for the host and for the
// Windows library suite, which has no C++ library: plain constant tables only.
#pragma once

#include <cstddef>

namespace rueckgabe::testing {

struct length_case {
  std::size_t length;
  std::size_t run;
};

// Text lengths around the edges of the 16-bit signed count, and the run each
// one gets.
inline constexpr length_case kRunCountEdges[] = {
    {1, 1},      {3, 3},      {32'767, 32'767}, {32'768, 0},  {65'535, 0},
    {65'536, 0}, {65'537, 1}, {98'303, 32'767}, {131'073, 1},
};

// Texts ending right before an unreadable page: every length up to
// kPageEndEvery, then every length within kPageEndAround of each landmark.
inline constexpr std::size_t kPageEndEvery = 1100;
inline constexpr std::size_t kPageEndAround = 40;
inline constexpr std::size_t kPageEndLandmarks[] = {4096, 8192, 65'536, 70'000};

// The longest of those texts, which the guarded buffer must hold.
constexpr std::size_t longest_page_end() {
  std::size_t longest = kPageEndEvery;
  for (const std::size_t landmark : kPageEndLandmarks) {
    longest = landmark + kPageEndAround > longest ? landmark + kPageEndAround : longest;
  }
  return longest;
}
inline constexpr std::size_t kPageEndLongest = longest_page_end();

// Lengths past the 16 MiB bound whose text is cut at the bound.
inline constexpr std::size_t kPastTheBound[] = {1, 17, 4096};
// The bound at every start offset within a cache line of the page after.
inline constexpr std::size_t kLineBytes = 64;

// A NUL at every position from kGroupNulFirst up to kGroupNulEnd of a text
// of kGroupText bytes, which reaches into the group-scanned range; the other
// bytes are each of these in turn: a letter, and bytes with the top bit set,
// which a signed byte comparison takes for less than zero.
inline constexpr std::size_t kGroupText = 3000;
inline constexpr std::size_t kGroupNulFirst = 200;
inline constexpr std::size_t kGroupNulEnd = 1600;
inline constexpr unsigned char kGroupFill[] = {'g', 0x80, 0xFF};

}  // namespace rueckgabe::testing
