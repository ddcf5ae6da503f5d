// The library's code paths as its build lists them (compose/CMakeLists.txt,
// handed over as RUECKGABE_PATH_ROWS, "name:feature,..."), widest first, and
// the one reader of RUECKGABE_TEST_PATH for every test program and the
// benchmark. A path is forced by its row's name: every row above it is
// denied, by the answer to its processor-feature question, and on Windows
// its object's code is trapped. Needs only the C library's string
// functions (msvcrt.dll's on Windows).
#pragma once

#include <string.h>  // NOLINT(modernize-deprecated-headers): also built with no C++ library

#include <cstddef>

namespace rueckgabe::testing {

inline constexpr int kMostRows = 8;
inline constexpr std::size_t kNameRoom = 16;

struct path_row {
  char name[kNameRoom];
  unsigned long feature;  // the Windows processor feature asked for, 0 for none
};

struct path_rows {
  path_row rows[kMostRows];
  int count;
};

constexpr path_rows read_rows(const char* text) {
  path_rows all{};
  while (*text != '\0' && all.count < kMostRows) {
    path_row& row = all.rows[all.count++];
    std::size_t at = 0;
    for (; *text != ':' && *text != '\0'; ++text) {
      if (at + 1 < kNameRoom) {
        row.name[at++] = *text;
      }
    }
    for (text += *text == ':' ? 1 : 0; *text >= '0' && *text <= '9'; ++text) {
      row.feature = row.feature * 10 + static_cast<unsigned long>(*text - '0');
    }
    text += *text == ',' ? 1 : 0;
  }
  return all;
}

inline constexpr path_rows kRows = read_rows(RUECKGABE_PATH_ROWS);
static_assert(kRows.count >= 1 && kRows.rows[kRows.count - 1].feature == 0,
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
