// What a result must hold, as a string, for the host's tests that compare
// whole results (the fuzz target's, storage running out): contract.h's rule
// worked out the slow, obvious way.
#pragma once

#include "contract.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace rueckgabe::testing {

inline std::string expected_result(const char* text) {
  std::size_t length = 0;
  while (text != nullptr && length < RUECKGABE_INPUT_BOUND && text[length] != '\0') {
    ++length;
  }
  std::string want(text == nullptr ? "" : std::string_view(text, length));
  want += RUECKGABE_TAG;
  want.append(rueckgabe_run_of(length), '#');
  return want;
}

}  // namespace rueckgabe::testing
