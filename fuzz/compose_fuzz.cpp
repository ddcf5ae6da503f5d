// Arbitrary text bytes, an arbitrary refusal point and either the system's
// choice of path or the baseline; each path the CPU runs scans it too. Every
// result must be the definition's, or null with nothing allocated when its
// allocation was refused. The text is placed against an unreadable page so that any read
// past it faults, and each scan is checked under a limit taken from the input.
#include "compose.h"
#include "expected.h"
#include "guarded_buffer.h"
#include "path_choice.h"

#include <platform_host.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kMaxText = 1 << 16;

std::size_t plain_length(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') {
    ++length;
  }
  return length;
}

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rueckgabe::testing::guarded_buffer buffer(kMaxText + 1);
  if (size < 3 || size - 3 > kMaxText) {
    return 0;
  }
  const std::size_t refuse = data[0] % 3;             // none, the call's one allocation, or one it never makes
  const bool baseline_only = (data[0] / 3) % 2 != 0;  // else the system's choice
  const std::size_t limit = static_cast<std::size_t>(data[1]) << 8 | data[2];
  const std::size_t length = size - 3;

  // The text ends exactly at the page edge, with or without a NUL inside.
  char* text = buffer.data() + buffer.size() - length;
  std::memcpy(text, data + 3, length);
  // Without a NUL inside, only a limit within the text is a fair question,
  // and the composition (bound 16 MiB) is not asked at all.
  const bool terminated = plain_length(text, length) < length;
  const std::size_t fair_limit = terminated || limit < length ? limit : length;
  const std::size_t want = plain_length(text, fair_limit);
  for (const rueckgabe::code_path& each : rueckgabe::kPaths) {
    if (each.usable()) {
      check(each.scan(text, fair_limit) == want);
    }
  }
  platform_host::deny_features(baseline_only);
  check(rueckgabe::measure(text, fair_limit).length == want);
  if (!terminated) {
    platform_host::deny_features(false);
    return 0;
  }

  const std::size_t live = platform_host::live_blocks();
  platform_host::refuse_next(refuse);
  BSTR result = rueckgabe::compose(text);
  platform_host::refuse_next(0);
  platform_host::deny_features(false);
  if (refuse == 1) {
    check(result == nullptr && platform_host::live_blocks() == live);
  } else {
    const std::string want_bytes = rueckgabe::testing::expected_result(text);
    check(result != nullptr && SysStringByteLen(result) == want_bytes.size());
    check(std::string_view(reinterpret_cast<const char*>(result), want_bytes.size()) == want_bytes);
    SysFreeString(result);
  }
  return 0;
}
