// The shipped DLL under the system's allocator, against a floor that shares
// no code with it: SysAllocStringByteLen of the final size, then the system
// C runtime's memcpy (msvcrt's, found at run time so it is not inlined) of
// that many bytes. Under Wine that allocation clears the block, a cost every
// composition in place pays there too.
//
// Where the caller's text lies relative to the result block matters to some
// copy loops (a destination a few bytes after the source, modulo 4 KiB), so
// each size runs with the text at several distances before the block the
// allocator hands out, which is the same block for the same size and so can
// be probed. Each placement's output is checked before it is timed, and the
// table shows the worst placement per size.
//
// The machine's speed drifts between rounds (a virtual machine's neighbours,
// the allocator's state), so each round times the composition and the floor
// back to back, and a placement's ratio is the median of its rounds' ratios;
// the times shown are the medians of the rounds.
//
// usage: dll_bench [ROUNDS] [--path NAME]
//        dll_bench --summary FILE...
//   NAME: a row of the library's code paths (tests/support/path_rows.h); the
//   rows above it are denied to the library. Without it, the system's choice.
//   --summary reads back the tables of earlier runs and gives, per size, the
//   median over the runs with the lowest and highest, so that scripts/bench
//   computes none: one line a size, tab-separated, "SIZE" then the median,
//   lowest and highest of the composition's time, the floor's and the
//   ratio; last "worst" and those three of each run's worst ratio.
#include <windows.h>

#include <oleauto.h>

#include "contract.h"
#include "feature_answer.h"
#include "path_rows.h"
#include "ratio_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using test_fn = BSTR(WINAPI*)(const char*);
using memcpy_fn = void*(__cdecl*)(void*, const void*, std::size_t);

constexpr std::size_t kPage = 4096;
// Bytes from the text's start to the block's, modulo 4 KiB: small positive
// distances, and harmless ones around them.
constexpr int kPlacements[] = {0, 1, 4, 8, 13, 31, -64, 1024};

double now_ns() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

template <class Body>
double round_ns(int iterations, Body body) {
  const double start = now_ns();
  for (int i = 0; i < iterations; ++i) {
    body();
  }
  return (now_ns() - start) / iterations;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// One column's figures over the runs: the median, the lowest, the highest,
// each as exactly as a double holds it, for the reader to round once.
void print_spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("\t%.17g\t%.17g\t%.17g", median(values), values.front(), values.back());
}

int summarize(int count, char** files) {
  struct column_values {
    std::int64_t size;
    std::vector<double> composition, floor, ratio;
  };
  std::vector<column_values> sizes;
  std::vector<double> worst;
  for (int i = 0; i < count; ++i) {
    std::FILE* file = std::fopen(files[i], "r");
    if (file == nullptr) {
      std::fprintf(stderr, "dll_bench: cannot read %s\n", files[i]);
      return 1;
    }
    char line[512];
    double file_worst = 0;
    bool rows = false;
    while (std::fgets(line, sizeof line, file) != nullptr) {
      long long size = 0;
      double composition = 0;
      double floor = 0;
      double ratio = 0;
      // A row of the table: "SIZE TIME ns FLOOR ns RATIO ...".
      if (std::sscanf(line, "%lld %lf ns %lf ns %lf", &size, &composition, &floor, &ratio) != 4) {
        continue;
      }
      auto at =
          std::find_if(sizes.begin(), sizes.end(), [size](const column_values& each) { return each.size == size; });
      if (at == sizes.end()) {
        at = sizes.insert(sizes.end(), column_values{size, {}, {}, {}});
      }
      at->composition.push_back(composition);
      at->floor.push_back(floor);
      at->ratio.push_back(ratio);
      file_worst = std::max(file_worst, ratio);
      rows = true;
    }
    std::fclose(file);
    if (rows) {
      worst.push_back(file_worst);
    }
  }
  if (worst.empty()) {
    std::fprintf(stderr, "dll_bench: no table in the files given\n");
    return 1;
  }
  for (const column_values& each : sizes) {
    std::printf("%lld", static_cast<long long>(each.size));
    print_spread(each.composition);
    print_spread(each.floor);
    print_spread(each.ratio);
    std::printf("\n");
  }
  std::printf("worst");
  print_spread(worst);
  std::printf("\n");
  return 0;
}

// The result for `length` bytes of 'b' with no NUL, worked out plainly.
std::string expected(std::size_t length) {
  const std::size_t kept = std::min<std::size_t>(length, RUECKGABE_INPUT_BOUND);
  std::string want(kept, 'b');
  want += RUECKGABE_TAG;
  want.append(rueckgabe::bench::final_size(length) - want.size(), '#');
  return want;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--summary") == 0) {
    return summarize(argc - 2, argv + 2);
  }
  int rounds = 61;
  int path = rueckgabe::testing::kSystemsChoice;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc) {
      path = rueckgabe::testing::forced_row(argv[++i]);
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  HMODULE module = LoadLibraryW(L"rueckgabe.dll");
  const auto test =
      module == nullptr ? nullptr : reinterpret_cast<test_fn>(reinterpret_cast<void*>(GetProcAddress(module, "test")));
  HMODULE runtime = LoadLibraryW(L"msvcrt.dll");
  const auto system_memcpy =
      runtime == nullptr ? nullptr
                         : reinterpret_cast<memcpy_fn>(reinterpret_cast<void*>(GetProcAddress(runtime, "memcpy")));
  if (test == nullptr || system_memcpy == nullptr) {
    std::fprintf(stderr, "dll_bench: cannot load rueckgabe.dll or msvcrt's memcpy (error %lu)\n", GetLastError());
    return 1;
  }
  // The rows above the one named denied; the path that runs is the first
  // row from there on that the system allows.
  const rueckgabe::testing::path_rows& table = rueckgabe::testing::kRows;
  unsigned long denied[rueckgabe::testing::kMostRows];
  int above = 0;
  for (; above < path; ++above) {
    denied[above] = table.rows[above].feature;
  }
  if (path == rueckgabe::testing::kNoSuchPath ||
      (above > 0 && !rueckgabe::testing::answer_features_for(module, denied, above))) {
    std::fprintf(stderr, "dll_bench: cannot force that code path on rueckgabe.dll\n");
    return 1;
  }
  int runs = above;
  while (runs + 1 < table.count && IsProcessorFeaturePresent(table.rows[runs].feature) == FALSE) {
    ++runs;
  }

  std::vector<rueckgabe::bench::ratio_row> rows;
  bool all_held = true;
  for (const std::int64_t size : rueckgabe::bench::kSizes) {
    const auto length = static_cast<std::size_t>(size);
    const std::size_t total = rueckgabe::bench::final_size(length);
    const std::string want = expected(length);
    // Room for the text at any offset within a page, and for the floor to
    // read `total` bytes from where the text starts.
    std::vector<char> pool(std::max(length + 1, total) + 2 * kPage, 'b');
    // About a fifth of a millisecond per round, so that the two sides of a
    // pair see the same machine; the largest sizes take one call per round
    // and fewer rounds, each long enough to even the drift out.
    const int iterations = static_cast<int>(std::max<std::size_t>(1, 400'000 / (total + 200)));
    const int size_rounds = iterations > 1 ? rounds : std::max(5, rounds / 5);

    rueckgabe::bench::ratio_row worst{size, 0, 1, 0, 0, 0};
    for (const int placement : kPlacements) {
      BSTR probe = SysAllocStringByteLen(nullptr, static_cast<UINT>(total));
      const auto block = reinterpret_cast<std::uintptr_t>(probe);
      SysFreeString(probe);
      const auto base = reinterpret_cast<std::uintptr_t>(pool.data());
      const std::uintptr_t target = block - static_cast<std::uintptr_t>(static_cast<std::intptr_t>(placement));
      char* text = pool.data() + (target - base) % kPage;
      std::memset(pool.data(), 'b', pool.size());
      text[length] = '\0';

      BSTR check = test(text);
      const bool right = check != nullptr && SysStringByteLen(check) == want.size() &&
                         std::memcmp(check, want.data(), want.size()) == 0;
      SysFreeString(check);
      if (!right) {
        std::fprintf(stderr, "dll_bench: wrong result for %lld bytes at placement %d\n", static_cast<long long>(size),
                     placement);
        return 1;
      }

      bool held = true;
      std::vector<double> ours;
      std::vector<double> floors;
      std::vector<double> references;
      std::vector<double> ratios;
      for (int round = 0; round < size_rounds; ++round) {
        floors.push_back(round_ns(iterations, [&] {
          BSTR result = SysAllocStringByteLen(nullptr, static_cast<UINT>(total));
          system_memcpy(result, text, total);
          SysFreeString(result);
        }));
        ours.push_back(round_ns(iterations, [&] {
          BSTR result = test(text);
          held = held && reinterpret_cast<std::uintptr_t>(result) == block;
          SysFreeString(result);
        }));
        references.push_back(
            round_ns(iterations, [&] { SysFreeString(SysAllocStringByteLen(text, static_cast<UINT>(total))); }));
        ratios.push_back(ours.back() / floors.back());
      }
      all_held = all_held && held;
      const double ratio = median(ratios);
      if (ratio > worst.ratio) {
        worst = {size, median(ours), median(floors), placement, median(references), ratio};
      }
    }
    rows.push_back(worst);
  }
  std::printf("rueckgabe.dll, %d-bit, %s scan, worst of %zu placements per size\n", static_cast<int>(sizeof(void*) * 8),
              table.rows[runs].name, sizeof kPlacements / sizeof kPlacements[0]);
  if (!all_held) {
    std::printf("note: the allocator did not always hand back the probed block, so some placements varied\n");
  }
  rueckgabe::bench::print_ratio_table(rows);
  FreeLibrary(module);
  return 0;
}
