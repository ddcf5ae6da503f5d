// The library's code paths as its build lists them (compose/path_table.txt,
// expanded from RUECKGABE_PATH_TABLE), widest first, and the one reader of
// RUECKGABE_TEST_PATH for every test program and the benchmark. A path is
// forced by its row's name: every row above it is denied, by the answer to
// its processor-feature question, and on Windows its object's code is
// trapped. Needs only the C library's string functions (msvcrt.dll's on
// Windows).
#pragma once

#include <path_table.h>
#include <string.h>  // NOLINT(modernize-deprecated-headers): also built with no C++ library

#include <cstddef>

namespace rueckgabe::testing {

inline constexpr int kMostRows = 8;
// Room for a row's name as a program reads it from its environment.
inline constexpr std::size_t kNameRoom = 16;

struct path_row {
  const char* name;
  unsigned long feature;  // the Windows processor feature asked for, 0 for none
};

struct path_rows {
  path_row rows[kMostRows];
  int count;
};

#define RUECKGABE_TEST_ROW(name, feature, width) {#name, feature},  // NOLINT(bugprone-macro-parentheses)
#define RUECKGABE_COUNT_ROW(name, feature, width) +1                // NOLINT(bugprone-macro-parentheses)
inline constexpr path_rows kRows = {{RUECKGABE_PATH_TABLE(RUECKGABE_TEST_ROW)},
                                    0 RUECKGABE_PATH_TABLE(RUECKGABE_COUNT_ROW)};
#undef RUECKGABE_COUNT_ROW
#undef RUECKGABE_TEST_ROW
constexpr bool names_fit() {
  for (int row = 0; row < kRows.count; ++row) {
    std::size_t size = 0;
    while (kRows.rows[row].name[size] != '\0') {
      ++size;
    }
    if (size >= kNameRoom) {
      return false;
    }
  }
  return true;
}
static_assert(names_fit(), "a row's name is longer than kNameRoom holds");
static_assert(kRows.count >= 1 && kRows.count <= kMostRows && kRows.rows[kRows.count - 1].feature == 0,
              "the last row is the baseline, which asks for no feature");

// The path a test program runs on.
inline constexpr int kSystemsChoice = -1;
inline constexpr int kNoSuchPath = -2;

// RUECKGABE_TEST_PATH's value (null when unset): a row's name forces that
// row, with every row above it denied; unset or "system" leaves the system's
// answer; anything else is refused.
inline int forced_row(const char* name) {
  if (name == nullptr || strcmp(name, "system") == 0) {
    return kSystemsChoice;
  }
  for (int row = 0; row < kRows.count; ++row) {
    if (strcmp(name, kRows.rows[row].name) == 0) {
      return row;
    }
  }
  return kNoSuchPath;
}

}  // namespace rueckgabe::testing
