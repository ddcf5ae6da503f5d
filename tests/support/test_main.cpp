// The host suites' main: the code path named in the environment
// (path_rows.h) is forced before any test runs, so every test of the suite
// runs on that path: the host's feature stand-in denies the features of
// every row above it.
#include "path_rows.h"

#include <platform_host.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Read once in main, before any test starts a thread.
  const int row = rueckgabe::testing::forced_row(std::getenv("RUECKGABE_TEST_PATH"));  // NOLINT(concurrency-mt-unsafe)
  if (row == rueckgabe::testing::kNoSuchPath) {
    (void)std::fputs("cannot force the code path named by RUECKGABE_TEST_PATH\n", stderr);
    return 2;
  }
  for (int above = 0; above < row; ++above) {
    platform_host::deny_feature(static_cast<DWORD>(rueckgabe::testing::kRows.rows[above].feature));
  }
  if (row == rueckgabe::testing::kSystemsChoice) {
    std::printf("code path: system's choice\n");
  } else {
    std::printf("code path: %s forced\n", rueckgabe::testing::kRows.rows[row].name);
  }
  return RUN_ALL_TESTS();
}
