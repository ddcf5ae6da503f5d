// Host-only checks of the composition: what happens when storage runs out,
// the bounded scan under limits other than the shipped one, and copy and
// fill on each path.
#include "compose.h"
#include "bstr_owner.h"
#include "bytes.h"
#include "contract.h"
#include "emulated_lanes.h"
#include "expected.h"
#include "guarded_buffer.h"
#include "path_choice.h"
#include "path_rows.h"

#include <platform_host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace rueckgabe::testing {

// The tests' statement of the result (contract.h) is the library's own.
constexpr bool contract_tag_is_the_librarys() {
  constexpr char kContract[] = RUECKGABE_TAG;
  if (sizeof kContract - 1 != sizeof kTag) {
    return false;
  }
  for (std::size_t i = 0; i < sizeof kTag; ++i) {
    if (kContract[i] != kTag[i]) {
      return false;
    }
  }
  return true;
}
static_assert(contract_tag_is_the_librarys(), "tests/support/contract.h states another tag than compose/compose.h");
static_assert(RUECKGABE_INPUT_BOUND == kScanLimit,
              "tests/support/contract.h states another bound than compose/compose.h");

namespace {

unique_bstr call_under_test(const char* text) { return unique_bstr(compose(text)); }

// Refuse each allocation of a call in turn, until a call runs without meeting
// its refusal: every refused call is null and leaves nothing allocated, and
// the call that made it through is whole.
TEST(storage_exhausted, gives_null_and_leaves_nothing_allocated) {
  for (const char* text : {static_cast<const char*>(nullptr), "", "abc", "a longer text than the tag"}) {
    const std::size_t live_before = platform_host::live_blocks();
    std::size_t refused = 0;
    for (std::size_t k = 1;; ++k) {
      const std::size_t made_before = platform_host::allocations();
      platform_host::refuse_next(k);
      unique_bstr result = call_under_test(text);
      platform_host::refuse_next(0);
      if (platform_host::allocations() - made_before < k) {
        EXPECT_EQ(bytes_of(result), expected_result(text));
        break;
      }
      ++refused;
      EXPECT_EQ(result, nullptr) << "refusing allocation " << k;
      EXPECT_EQ(platform_host::live_blocks(), live_before) << "refusing allocation " << k;
    }
    EXPECT_GE(refused, 1U);
    EXPECT_EQ(platform_host::live_blocks(), live_before);
  }
}

TEST(storage, one_block_of_the_final_size_per_call) {
  const std::size_t made_before = platform_host::allocations();
  const std::size_t live_before = platform_host::live_blocks();
  {
    const unique_bstr result = call_under_test("abc");
    EXPECT_EQ(platform_host::allocations() - made_before, 1U);
    EXPECT_EQ(platform_host::live_blocks() - live_before, 1U);
  }
  EXPECT_EQ(platform_host::live_blocks(), live_before);
}

// Every path of the table the CPU and system allow here, in the table's
// order.
std::vector<code_path> runnable_paths() {
  std::vector<code_path> all;
  for (const code_path& each : kPaths) {
    if (each.usable()) {
      all.push_back(each);
    }
  }
  return all;
}

struct scan_case {
  const char* name;
  scan_fn scan;
};

// Every scan the CPU can run here, and the chooser over them.
std::vector<scan_case> scans() {
  std::vector<scan_case> all{
      {"chosen", [](const char* text, std::size_t limit) noexcept { return measure(text, limit).length; }}};
  for (const code_path& each : runnable_paths()) {
    all.push_back({each.name, each.scan});
  }
  return all;
}

// The guard the scans below lean on: the byte after the buffer faults,
// the buffer's own bytes do not.
TEST(guarded_buffer, ends_right_before_a_page_that_faults) {
  const guarded_buffer buffer(100);
  std::memset(buffer.data(), 'x', buffer.size());
  EXPECT_DEATH(static_cast<void>(*static_cast<volatile char*>(buffer.data() + buffer.size())), "");
}

// Each scan at every alignment and many limits, each text ending right before
// an unreadable page: the result must be min(position of NUL, limit). The
// lengths reach past the short-text head and over several vector groups.
TEST(bounded_length, is_the_nul_position_or_the_limit) {
  const guarded_buffer buffer(4096);
  for (const scan_case& each : scans()) {
    for (std::size_t length = 0; length <= 700; ++length) {
      char* text = buffer.data() + buffer.size() - length - 1;
      std::memset(text, '\x80', length);
      text[length] = '\0';
      for (std::size_t limit = length > 140 ? length - 140 : 0; limit <= length + 140; ++limit) {
        const std::size_t want = length < limit ? length : limit;
        ASSERT_EQ(each.scan(text, limit), want) << each.name << " length " << length << " limit " << limit;
      }
    }
    EXPECT_EQ(each.scan(nullptr, 100), 0U) << each.name;
  }
}

// Without any NUL the limit alone stops the scan, at every alignment, even a
// limit of zero at the very edge of the readable page.
TEST(bounded_length, stops_at_the_limit_before_an_unreadable_page) {
  const guarded_buffer buffer(4096);
  std::memset(buffer.data(), 'n', buffer.size());
  for (const scan_case& each : scans()) {
    for (std::size_t limit = 0; limit <= 700; ++limit) {
      const char* text = buffer.data() + buffer.size() - limit;
      ASSERT_EQ(each.scan(text, limit), limit) << each.name << " limit " << limit;
    }
  }
}

// Another thread writes the bytes past the NUL up to the end of their aligned
// block, as a neighbouring block's owner may, with nothing ordering those
// writes before the call. The scan reads them and masks them off: under the
// thread sanitizer that must not be reported as a race.
TEST(bounded_length, reads_past_the_nul_without_racing_a_neighbours_writes) {
  for (const scan_case& each : scans()) {
    for (const std::size_t length : {std::size_t{10}, std::size_t{300}, std::size_t{700}}) {
      alignas(1024) std::array<char, 1024> bytes{};
      std::memset(bytes.data(), 'r', length);
      std::atomic<bool> written{false};
      std::thread neighbour([&bytes, &written, length] {
        std::memset(bytes.data() + length + 1, 'n', bytes.size() - length - 1);
        // Relaxed: the writes must not happen before the scan in the
        // sanitizer's eyes; only the bytes are awaited.
        written.store(true, std::memory_order_relaxed);
      });
      while (!written.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
      }
      EXPECT_EQ(each.scan(bytes.data(), kScanLimit), length) << each.name << " length " << length;
      EXPECT_EQ(SysStringByteLen(call_under_test(bytes.data()).get()), length + RUECKGABE_TAG_SIZE + length)
          << "length " << length;
      neighbour.join();
    }
  }
}

// The chooser takes the first path of the table the system allows, asks
// only for texts past the short head, and has the path that scanned a text
// write its result; a short text stays on the baseline.
TEST(measure, takes_the_first_path_allowed_for_long_texts_only) {
  const std::string text(1000, 'm');
  const std::vector<code_path> runnable = runnable_paths();
  ASSERT_FALSE(runnable.empty());
  const measured long_text = measure(text.c_str(), kScanLimit);
  ASSERT_LT(long_text.path, kPathCount);
  EXPECT_STREQ(kPaths[long_text.path].name, runnable.front().name);
  EXPECT_EQ(long_text.length, 1000U);
  const measured short_text = measure(text.c_str() + 800, kScanLimit);
  EXPECT_EQ(short_text.path, kPathCount - 1);
  EXPECT_EQ(short_text.length, 200U);
}

// The table's rows are told apart by name in every report, and the baseline
// runs on every CPU.
// That the baseline is last, and runs everywhere, path_choice.h asserts at compile time.
TEST(paths, have_distinct_names) {
  for (const code_path& each : kPaths) {
    for (const code_path& other : kPaths) {
      EXPECT_TRUE(&each == &other || std::string(each.name) != other.name) << each.name;
    }
  }
}

// The rows the build lists (compose/path_table.txt), which the tests and the
// benchmark loop over, are the table's, in its order; each row runs where the
// system allows its feature, the baseline everywhere.
TEST(paths, are_the_rows_the_build_lists) {
  ASSERT_EQ(static_cast<std::size_t>(kRows.count), kPathCount);
  for (std::size_t row = 0; row < kPathCount; ++row) {
    EXPECT_STREQ(kPaths[row].name, kRows.rows[row].name) << "row " << row;
    const unsigned long feature = kRows.rows[row].feature;
    EXPECT_EQ(kPaths[row].usable(), feature == 0 || IsProcessorFeaturePresent(static_cast<DWORD>(feature)) != FALSE)
        << kPaths[row].name;
  }
}

// The host's stand-in asks the CPU for each row's feature by the name the
// table gives it: it answers as the kernel's list of the CPU's flags does,
// so a row the CPU has is run here, not silently denied.
TEST(paths, the_stand_in_answers_as_the_cpu_flags_do) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
  }
  if (line.empty() || std::getenv("RUECKGABE_TEST_PATH") != nullptr) {  // NOLINT(concurrency-mt-unsafe)
    GTEST_SKIP() << "no CPU flags to read, or rows denied by a forced path";
  }
  std::istringstream words(line.substr(line.find(':') + 1));
  std::vector<std::string> flags;
  for (std::string word; words >> word;) {
    flags.push_back(word);
  }
  struct asked {
    const char* name;
    DWORD feature;
    const char* cpu;
  };
  // A row of the x86 table at least, where there is one.
  const std::vector<asked> rows{
#define RUECKGABE_ASKED_ROW(name, feature, cpu) {#name, feature, cpu},
      RUECKGABE_ASKED_PATHS(RUECKGABE_ASKED_ROW)
#undef RUECKGABE_ASKED_ROW
  };
  for (const asked& row : rows) {
    const bool flagged = std::find(flags.begin(), flags.end(), row.cpu) != flags.end();
    EXPECT_EQ(IsProcessorFeaturePresent(row.feature) != FALSE, flagged) << row.name << " (" << row.cpu << ")";
  }
}

// The path named in RUECKGABE_TEST_PATH is what this run holds the library
// to: every row above it is denied (test_main.cpp), so the chooser cannot
// take one of them.
TEST(paths, above_the_forced_row_none_is_allowed) {
  const int row = forced_row(std::getenv("RUECKGABE_TEST_PATH"));  // NOLINT(concurrency-mt-unsafe)
  ASSERT_NE(row, kNoSuchPath);
  for (int above = 0; above < row; ++above) {
    EXPECT_FALSE(kPaths[above].usable()) << kPaths[above].name << " is allowed above the forced " << kPaths[row].name;
  }
  if (row != kSystemsChoice) {
    const std::string text(1000, 'f');
    EXPECT_GE(measure(text.c_str(), kScanLimit).path, static_cast<std::size_t>(row));
  }
}

constexpr char kUntouched = '\x5A';

bool untouched(const char* from, const char* to) {
  return std::string(from, to).find_first_not_of(kUntouched) == std::string::npos;
}

struct writer {
  const char* name;
  write_fn write;
};

// Every path's writing the CPU runs here, and the one writer of bytes.h on
// lanes types of widths from one no path has (64, 128) down to SSE2's.
std::vector<writer> writers() {
  std::vector<writer> all;
  for (const code_path& each : runnable_paths()) {
    all.push_back({each.name, each.write});
  }
  all.push_back({"emulated 16", write_with<emulated_lanes<16>>});
  all.push_back({"emulated 32", write_with<emulated_lanes<32>>});
  all.push_back({"emulated 64", write_with<emulated_lanes<64>>});
  all.push_back({"emulated 128", write_with<emulated_lanes<128>>});
  return all;
}

// Each part is written exactly: the source ends right before an unreadable
// page, so an over-read faults; the destination ends `gap` bytes before one,
// and the gap and the bytes ahead must stay as they were. Every count up to
// several groups of the widest lanes, at every alignment of both ends, as
// the text (copied) and as the run (filled), each alone.
TEST(write, each_part_writes_exactly_its_count_at_every_alignment) {
  const guarded_buffer source(8192);
  const guarded_buffer target(8192);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source.data()[i] = static_cast<char>(i * 7 + 1);
  }
  for (const writer& each : writers()) {
    for (std::size_t count = 0; count <= 1100; ++count) {
      for (std::size_t gap = 0; gap < 64; gap += count < 300 ? 1 : 13) {
        const char* from = source.data() + source.size() - count;
        char* to = target.data() + target.size() - count - gap;
        char* end = target.data() + target.size();
        std::memset(target.data(), kUntouched, target.size());
        each.write(to, {from, count, nullptr, 0, '#', 0});
        ASSERT_EQ(std::memcmp(to, from, count), 0) << each.name << " copy " << count << " gap " << gap;
        ASSERT_TRUE(untouched(target.data(), to) && untouched(to + count, end)) << each.name << " copy " << count;

        std::memset(target.data(), kUntouched, target.size());
        each.write(to, {nullptr, 0, nullptr, 0, '#', count});
        ASSERT_EQ(std::string(to, count), std::string(count, '#')) << each.name << " fill " << count << " gap " << gap;
        ASSERT_TRUE(untouched(target.data(), to) && untouched(to + count, end)) << each.name << " fill " << count;
      }
    }
  }
}

// All three parts back to back, the tag at every offset the text leaves it.
TEST(write, parts_follow_one_another_without_gaps_or_overlap) {
  const guarded_buffer target(4096);
  const std::string tag = "<the tag, 18 long>";
  for (const writer& each : writers()) {
    for (std::size_t length = 0; length <= 300; ++length) {
      for (const std::size_t run : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{300}}) {
        const std::string text(length, 't');
        const std::string want = text + tag + std::string(run, '#');
        char* to = target.data() + target.size() - want.size();
        std::memset(target.data(), kUntouched, target.size());
        each.write(to, {text.data(), length, tag.data(), tag.size(), '#', run});
        ASSERT_EQ(std::string(to, want.size()), want) << each.name << " length " << length << " run " << run;
        ASSERT_TRUE(untouched(target.data(), to)) << each.name << " length " << length << " run " << run;
      }
    }
  }
}

}  // namespace
}  // namespace rueckgabe::testing
