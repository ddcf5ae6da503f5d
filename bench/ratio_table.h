// What the benchmarks share: the input sizes, the size of the result the
// floor allocates, and the table they print.
#pragma once

// By its path from here: clang-tidy reads this header with no build of the
// host benchmark to give it include folders.
#include "../tests/support/contract.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace rueckgabe::bench {

inline constexpr std::int64_t kSizes[] = {0, 3, 100, 4096, 32'767, 65'536, 1 << 20, 1 << 24, (1 << 24) + 1};

// The result's size for a text of `length` bytes with no NUL: the text is
// cut at the bound.
inline std::size_t final_size(std::size_t length) {
  length = length < RUECKGABE_INPUT_BOUND ? length : RUECKGABE_INPUT_BOUND;
  return length + RUECKGABE_TAG_SIZE + rueckgabe_run_of(length);
}

inline constexpr int kNoPlacement = -1'000'000;

struct ratio_row {
  std::int64_t size;
  double composition_ns;
  double floor_ns;
  int placement = kNoPlacement;  // bytes from the text to the result block, modulo 4 KiB
  double reference_ns = 0;       // allocation with the source copied in, where shown
  double ratio = 0;              // measured pairwise, where given; else composition over floor
};

inline void print_ratio_table(const std::vector<ratio_row>& rows) {
  const bool placed = !rows.empty() && rows.front().placement != kNoPlacement;
  std::printf("\n%12s %14s %14s %8s", "input bytes", "composition", "floor", "ratio");
  if (placed) {
    std::printf(" %10s %16s", "placement", "alloc+source");
  }
  std::printf("\n");
  double worst = 0;
  std::int64_t worst_size = 0;
  for (const ratio_row& row : rows) {
    if (row.floor_ns <= 0) {
      continue;  // filtered out of this run
    }
    const double ratio = row.ratio > 0 ? row.ratio : row.composition_ns / row.floor_ns;
    std::printf("%12lld %11.1f ns %11.1f ns %8.2f", static_cast<long long>(row.size), row.composition_ns, row.floor_ns,
                ratio);
    if (placed) {
      std::printf(" %10d %13.1f ns", row.placement, row.reference_ns);
    }
    std::printf("\n");
    if (ratio > worst) {
      worst = ratio;
      worst_size = row.size;
    }
  }
  std::printf("worst ratio to floor: %.2f at %lld bytes\n", worst, static_cast<long long>(worst_size));
}

}  // namespace rueckgabe::bench
