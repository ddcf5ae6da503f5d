// What every caller sees: the result's bytes, its count and terminator, the
// input bound and the page-safety of the read. The same cases run on the host
// against the composition and under Windows against the loaded library.
#include "expected.h"
#include "guarded_buffer.h"
#include "result_table.h"
#include "under_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace rueckgabe::testing {
namespace {

// Parentheses, not braces: braces would pick the list constructor.
std::string run_of(std::size_t count) { return std::string(count, '#'); }  // NOLINT(modernize-return-braced-init-list)
std::string tag() { return std::string(kTagBytes); }

// An input of `length` bytes that are never NUL, with a NUL after them.
std::string text_of(std::size_t length) {
  std::string text(length, 'x');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  return text;
}

class run_count : public ::testing::TestWithParam<length_case> {};

TEST_P(run_count, follows_the_length_held_in_sixteen_signed_bits) {
  const auto [length, run] = GetParam();
  const std::string text = text_of(length);
  const unique_bstr result = call_under_test(text.c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(bytes_of(result), text + tag() + run_of(run));
}

INSTANTIATE_TEST_SUITE_P(edges, run_count, ::testing::ValuesIn(kRunCountEdges),
                         [](const auto& each) { return "length_" + std::to_string(each.param.length); });

TEST(result, of_null_and_of_empty_text_is_the_tag_alone) {
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    const unique_bstr result = call_under_test(text);
    ASSERT_TRUE(result);
    EXPECT_EQ(bytes_of(result), tag());
  }
}

TEST(result, of_abc_is_exactly_twenty_four_bytes) {
  const unique_bstr result = call_under_test("abc");
  const std::string want{
      "abc DLL R\xFC"
      "ckgabewert ###"};
  ASSERT_EQ(want.size(), 24U);
  EXPECT_EQ(bytes_of(result), want);
}

TEST(result, keeps_every_byte_value_untranslated) {
  std::string text;
  for (int value = 1; value <= 0xFF; ++value) {
    text.push_back(static_cast<char>(value));
  }
  const unique_bstr result = call_under_test(text.c_str());
  EXPECT_EQ(bytes_of(result), text + tag() + run_of(255));
}

TEST(result, stops_at_the_first_nul) {
  const char text[] = "ab\0cd";
  const unique_bstr result = call_under_test(text);
  EXPECT_EQ(bytes_of(result), "ab" + tag() + "##");
}

TEST(result, block_carries_its_count_ahead_and_two_zero_bytes_after) {
  const unique_bstr result = call_under_test("hello");
  ASSERT_TRUE(result);
  const auto* bytes = reinterpret_cast<const unsigned char*>(result.get());
  std::uint32_t count = 0;
  std::memcpy(&count, bytes - 4, sizeof count);
  EXPECT_EQ(count, 5U + 18U + 5U);
  EXPECT_EQ(SysStringByteLen(result.get()), count);
  EXPECT_EQ(bytes[count], 0);
  EXPECT_EQ(bytes[count + 1], 0);
}

TEST(result, each_call_gives_a_distinct_block_with_equal_bytes) {
  const unique_bstr first = call_under_test("same");
  const unique_bstr second = call_under_test("same");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(bytes_of(first), bytes_of(second));
}

TEST(result, freeing_one_leaves_the_others_intact) {
  unique_bstr earlier = call_under_test("earlier");
  unique_bstr middle = call_under_test("middle");
  middle.reset();
  const unique_bstr later = call_under_test("later");
  EXPECT_EQ(bytes_of(earlier), expected_result("earlier"));
  EXPECT_EQ(bytes_of(later), expected_result("later"));
}

// Texts ending right before an unreadable page: every length through the
// short head and several groups of either path, then every alignment around
// page and run-count landmarks. A scan that loads a block past the NUL's page
// faults here.
std::vector<std::size_t> page_end_lengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= kPageEndEvery; ++length) {
    lengths.push_back(length);
  }
  for (const std::size_t landmark : kPageEndLandmarks) {
    for (std::size_t length = landmark - kPageEndAround; length <= landmark + kPageEndAround; ++length) {
      lengths.push_back(length);
    }
  }
  return lengths;
}

TEST(input_read, never_crosses_into_the_page_after_the_nul) {
  const guarded_buffer buffer(kPageEndLongest + 1);
  for (const std::size_t length : page_end_lengths()) {
    char* text = buffer.data() + buffer.size() - length - 1;
    std::memset(text, 'z', length);
    text[length] = '\0';
    const unique_bstr result = call_under_test(text);
    ASSERT_EQ(bytes_of(result), expected_result(text)) << "length " << length;
  }
}

// A NUL anywhere in a long readable run, followed by more text: the scan must
// find it inside a group, not only in a group's last block, whatever the
// other bytes are.
TEST(input_read, finds_a_nul_anywhere_inside_a_group) {
  for (const unsigned char fill : kGroupFill) {
    std::string text(kGroupText, static_cast<char>(fill));
    for (std::size_t at = kGroupNulFirst; at < kGroupNulEnd; ++at) {
      text[at] = '\0';
      const unique_bstr result = call_under_test(text.c_str());
      ASSERT_EQ(bytes_of(result), expected_result(text.c_str())) << "fill " << int{fill} << ", NUL at " << at;
      text[at] = static_cast<char>(fill);
    }
  }
}

// The bound, at every start offset modulo 64: 16 MiB with no NUL and at
// most a line more before an unreadable page, or with its NUL a little or a
// page past the bound, ending as near that page. Exactly the 16 MiB come
// back, and since their low 16 bits are zero, no run follows. The bound is
// not a page or block size, so it may fall inside the line of the NUL.
TEST(input_read, takes_at_most_sixteen_mebibytes_at_every_start_offset) {
  constexpr std::size_t kNoNul = 0;
  const guarded_buffer buffer(kInputBound + kPastTheBound[std::size(kPastTheBound) - 1] + kLineBytes);
  std::memset(buffer.data(), 'q', buffer.size());
  char* const page = buffer.data() + buffer.size();
  std::size_t nul_places[1 + std::size(kPastTheBound)] = {kNoNul};
  std::copy(std::begin(kPastTheBound), std::end(kPastTheBound), nul_places + 1);
  for (const std::size_t nul_past : nul_places) {
    for (std::size_t before_page = 0; before_page < kLineBytes; ++before_page) {
      char* const end = page - before_page;
      char* const text = nul_past == kNoNul ? end - kInputBound : end - 1 - kInputBound - nul_past;
      if (nul_past != kNoNul) {
        end[-1] = '\0';
      }
      const unique_bstr result = call_under_test(text);
      const std::string_view got = bytes_of(result);
      ASSERT_EQ(got.size(), kInputBound + 18)
          << "NUL past the bound " << nul_past << ", before the page " << before_page;
      EXPECT_TRUE(got.substr(0, kInputBound) == std::string_view(text, kInputBound) &&
                  got.substr(kInputBound) == kTagBytes)
          << "NUL past the bound " << nul_past << ", before the page " << before_page;
      end[-1] = 'q';
    }
  }
}

TEST(concurrency, many_threads_calling_at_once_each_get_their_own_result) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 200;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      const std::string text = text_of(static_cast<std::size_t>(t) * 997 + 1);
      const std::string want = expected_result(text.c_str());
      for (int i = 0; i < kCalls; ++i) {
        if (bytes_of(call_under_test(text.c_str())) != want) {
          ++wrong[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace rueckgabe::testing
