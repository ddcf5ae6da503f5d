// What a result must hold, worked out the slow, obvious way: the text up to
// its NUL or the 16 MiB bound, the 18 tag bytes, then one '#' per unit of the
// length's low 16 bits read as a signed count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rueckgabe::testing {

inline constexpr std::size_t kInputBound = 16'777'216;
inline constexpr std::string_view kTagBytes{
    " DLL R\xFC"
    "ckgabewert "};

inline std::string expected_result(const char* text) {
  std::size_t length = 0;
  while (text != nullptr && length < kInputBound && text[length] != '\0') {
    ++length;
  }
  std::string want(text == nullptr ? "" : std::string_view(text, length));
  want += kTagBytes;
  const int count = static_cast<std::int16_t>(length % 65536);
  if (count > 0) {
    want.append(static_cast<std::size_t>(count), '#');
  }
  return want;
}

}  // namespace rueckgabe::testing
