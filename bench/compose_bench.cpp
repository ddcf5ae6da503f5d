// The composition against its floor: one allocation of the same final size
// and one copy of that many bytes by the C library's memcpy, which shares no
// code with the composition and which no composition can undercut. Prints
// the ratio per input size and the worst of them; then, for every code path
// of the table the CPU runs, its scan and writing alone.
#include "compose.h"
#include "path_choice.h"
#include "ratio_table.h"

#include <platform_host.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using rueckgabe::bench::final_size;
using rueckgabe::bench::kSizes;

void composition(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string text(length, 'b');
  for (auto _ : state) {
    BSTR result = rueckgabe::compose(text.c_str());
    benchmark::DoNotOptimize(result);
    SysFreeString(result);
  }
}

void floor(benchmark::State& state) {
  const std::size_t total = final_size(static_cast<std::size_t>(state.range(0)));
  const std::string source(total, 'b');
  for (auto _ : state) {
    BSTR result = SysAllocStringByteLen(nullptr, static_cast<UINT>(total));
    std::memcpy(result, source.data(), total);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
    SysFreeString(result);
  }
}

// One path's own work on the text, without the allocation: its scan under
// the composition's bound, then its writing of the library's own tag and the
// run the contract gives into a block made once.
void path_alone(benchmark::State& state, const rueckgabe::code_path* path) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string text(length, 'b');
  std::vector<char> out(final_size(length));
  const std::size_t kept = path->scan(text.c_str(), rueckgabe::kScanLimit);
  if (kept + sizeof rueckgabe::kTag + rueckgabe_run_of(kept) != out.size()) {
    state.SkipWithError("the result does not fill the block the contract sizes");
    return;
  }
  for (auto _ : state) {
    const std::size_t read = path->scan(text.c_str(), rueckgabe::kScanLimit);
    path->write(out.data(), {text.c_str(), read, rueckgabe::kTag, sizeof rueckgabe::kTag, '#', rueckgabe_run_of(read)});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Keeps the time per iteration of every run while the console shows them.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times[{run.run_name.function_name, run.run_name.args}] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // By benchmark and argument, e.g. {"floor", "4096"}.
  std::map<std::pair<std::string, std::string>, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  platform_host::poison_new_blocks(false);
  std::vector<const rueckgabe::code_path*> paths;
  for (const rueckgabe::code_path& each : rueckgabe::kPaths) {
    if (each.usable()) {
      paths.push_back(&each);
    }
  }
  // Interleaved per size, so drift in the machine's speed hits both sides.
  for (const std::int64_t size : kSizes) {
    benchmark::RegisterBenchmark("floor", floor)->Arg(size);
    benchmark::RegisterBenchmark("composition", composition)->Arg(size);
  }
  for (const std::int64_t size : kSizes) {
    for (const rueckgabe::code_path* path : paths) {
      benchmark::RegisterBenchmark(path->name, path_alone, path)->Arg(size);
    }
  }
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<rueckgabe::bench::ratio_row> rows;
  for (const std::int64_t size : kSizes) {
    rows.push_back(
        {size, reporter.times[{"composition", std::to_string(size)}], reporter.times[{"floor", std::to_string(size)}]});
  }
  rueckgabe::bench::print_ratio_table(rows);

  std::printf("\n%12s", "input bytes");
  for (const rueckgabe::code_path* path : paths) {
    std::printf(" %11s ns", path->name);
  }
  std::printf("   (each path alone: scan and writing, no allocation)\n");
  for (const std::int64_t size : kSizes) {
    std::printf("%12lld", static_cast<long long>(size));
    for (const rueckgabe::code_path* path : paths) {
      std::printf(" %14.1f", reporter.times[{path->name, std::to_string(size)}]);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
