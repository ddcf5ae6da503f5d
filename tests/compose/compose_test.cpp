// Host-only checks of the composition: what happens when storage runs out,
// and the bounded scan under limits other than the shipped one.
#include "compose.h"
#include "expected.h"
#include "guarded_buffer.h"
#include "scan.h"
#include "under_test.h"

#include <oleaut_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace rueckgabe::testing {

unique_bstr call_under_test(const char* text) { return unique_bstr(compose(text)); }

namespace {

// Refuse each allocation of a call in turn, until a call runs without meeting
// its refusal: every refused call is null and leaves nothing allocated, and
// the call that made it through is whole.
TEST(storage_exhausted, gives_null_and_leaves_nothing_allocated) {
  for (const char* text : {static_cast<const char*>(nullptr), "", "abc", "a longer text than the tag"}) {
    const std::size_t live_before = oleaut_host::live_blocks();
    std::size_t refused = 0;
    for (std::size_t k = 1;; ++k) {
      const std::size_t made_before = oleaut_host::allocations();
      oleaut_host::refuse_next(k);
      unique_bstr result = call_under_test(text);
      oleaut_host::refuse_next(0);
      if (oleaut_host::allocations() - made_before < k) {
        EXPECT_EQ(bytes_of(result), expected_result(text));
        break;
      }
      ++refused;
      EXPECT_EQ(result, nullptr) << "refusing allocation " << k;
      EXPECT_EQ(oleaut_host::live_blocks(), live_before) << "refusing allocation " << k;
    }
    EXPECT_GE(refused, 1U);
    EXPECT_EQ(oleaut_host::live_blocks(), live_before);
  }
}

TEST(storage, one_block_of_the_final_size_per_call) {
  const std::size_t made_before = oleaut_host::allocations();
  const std::size_t live_before = oleaut_host::live_blocks();
  {
    const unique_bstr result = call_under_test("abc");
    EXPECT_EQ(oleaut_host::allocations() - made_before, 1U);
    EXPECT_EQ(oleaut_host::live_blocks() - live_before, 1U);
  }
  EXPECT_EQ(oleaut_host::live_blocks(), live_before);
}

using scan_fn = std::size_t (*)(const char*, std::size_t) noexcept;

struct scan_case {
  const char* name;
  scan_fn scan;
};

// Every scan the CPU can run here, and the chooser over them.
std::vector<scan_case> scans() {
  std::vector<scan_case> all{{"chosen", bounded_length}, {"sse2", scan_sse2}};
  if (avx2_usable()) {
    all.push_back({"avx2", scan_avx2});
  }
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

}  // namespace
}  // namespace rueckgabe::testing
