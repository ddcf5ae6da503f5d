// Host-only checks of the composition: what happens when storage runs out,
// the bounded scan under limits other than the shipped one, and copy and
// fill on each path.
#include "compose.h"
#include "expected.h"
#include "forced_path.h"
#include "guarded_buffer.h"
#include "paths.h"
#include "under_test.h"

#include <platform_host.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace rueckgabe::testing {

unique_bstr call_under_test(const char* text) { return unique_bstr(compose(text)); }

// Only x86 has a path to force; elsewhere the one path runs, and a test run
// asking for SSE2 is refused rather than passed on another path.
bool force_path(forced_path path) {
#if RUECKGABE_X86
  platform_host::deny_features(path == forced_path::sse2);
  return true;
#else
  return path == forced_path::system;
#endif
}

namespace {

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

using scan_fn = std::size_t (*)(const char*, std::size_t) noexcept;

struct scan_case {
  const char* name;
  scan_fn scan;
};

// Every scan the CPU can run here, and the chooser over them.
std::vector<scan_case> scans() {
  std::vector<scan_case> all{
      {"chosen", [](const char* text, std::size_t limit) noexcept { return measure(text, limit).length; }}};
#if RUECKGABE_X86
  all.push_back({"sse2", scan_sse2});
  if (avx2_usable()) {
    all.push_back({"avx2", scan_avx2});
  }
#elif RUECKGABE_ARM64
  all.push_back({"neon", scan_neon});
#endif
  return all;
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
      EXPECT_EQ(SysStringByteLen(call_under_test(bytes.data()).get()), length + 18 + length) << "length " << length;
      neighbour.join();
    }
  }
}

#if RUECKGABE_X86
// The chooser takes the path the system's answer allows, and asks only for
// texts past the short head.
TEST(measure, asks_for_long_texts_and_follows_the_answer) {
  const std::string text(1000, 'm');
  const bool allowed = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE;
  EXPECT_EQ(measure(text.c_str(), kScanLimit).wide, allowed);
  EXPECT_EQ(measure(text.c_str(), kScanLimit).length, 1000U);
  EXPECT_FALSE(measure(text.c_str() + 800, kScanLimit).wide);
}
#endif

using write_fn = void (*)(char*, const pieces&) noexcept;

struct write_case {
  const char* name;
  write_fn write;
};

// Every writing path the CPU can run here.
std::vector<write_case> write_paths() {
  std::vector<write_case> all;
#if RUECKGABE_X86
  all.push_back({"sse2", write_sse2});
  if (avx2_usable()) {
    all.push_back({"avx2", write_avx2});
  }
#elif RUECKGABE_ARM64
  all.push_back({"neon", write_neon});
#endif
  return all;
}

constexpr char kUntouched = '\x5A';

bool untouched(const char* from, const char* to) {
  return std::string(from, to).find_first_not_of(kUntouched) == std::string::npos;
}

// Each piece is written exactly: the source ends right before an unreadable
// page, so an over-read faults; the destination ends `gap` bytes before one,
// and the gap and the bytes ahead must stay as they were. Every count up to
// several groups, at every alignment of both ends, as the text (copied) and
// as the run (filled), each alone.
TEST(write, each_piece_writes_exactly_its_count_at_every_alignment) {
  const guarded_buffer source(8192);
  const guarded_buffer target(8192);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source.data()[i] = static_cast<char>(i * 7 + 1);
  }
  for (const write_case& each : write_paths()) {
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

// All three pieces back to back, the tag at every offset the text leaves it.
TEST(write, pieces_follow_one_another_without_gaps_or_overlap) {
  const guarded_buffer target(4096);
  const std::string tag = "<the tag, 18 long>";
  for (const write_case& each : write_paths()) {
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
