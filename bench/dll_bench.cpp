// The shipped DLL under the system's allocator, against the same floor as the
// host benchmark: one allocation of the final size and one copy of that many
// bytes. Both sides run in alternating rounds; each keeps its fastest round.
#include <windows.h>

#include <oleauto.h>

#include "bytes.h"
#include "ratio_table.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using test_fn = BSTR(WINAPI*)(const char*);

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

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  HMODULE module = LoadLibraryW(L"rueckgabe.dll");
  const auto test =
      module == nullptr ? nullptr : reinterpret_cast<test_fn>(reinterpret_cast<void*>(GetProcAddress(module, "test")));
  if (test == nullptr) {
    std::fprintf(stderr, "dll_bench: cannot load rueckgabe.dll (error %lu)\n", GetLastError());
    return 1;
  }

  std::vector<rueckgabe::bench::ratio_row> rows;
  for (const std::int64_t size : rueckgabe::bench::kSizes) {
    const auto length = static_cast<std::size_t>(size);
    const std::size_t total = rueckgabe::bench::final_size(length);
    const std::string text(length, 'b');
    const std::string source(total, 'b');
    // About a millisecond of work per round.
    const int iterations = static_cast<int>(std::max<std::size_t>(1, 2'000'000 / (total + 200)));

    double ours = 1e300;
    double base = 1e300;
    for (int round = 0; round < rounds; ++round) {
      base = std::min(base, round_ns(iterations, [&] {
                        BSTR result = SysAllocStringByteLen(nullptr, static_cast<UINT>(total));
                        rueckgabe::copy_bytes(reinterpret_cast<char*>(result), source.data(), total);
                        SysFreeString(result);
                      }));
      ours = std::min(ours, round_ns(iterations, [&] { SysFreeString(test(text.c_str())); }));
    }
    rows.push_back({size, ours, base});
  }
  std::printf("rueckgabe.dll, %d-bit, %s\n", static_cast<int>(sizeof(void*) * 8),
              IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) ? "AVX2 scan" : "SSE2 scan");
  rueckgabe::bench::print_ratio_table(rows);
  FreeLibrary(module);
  return 0;
}
