// The suites' main: the code path named in the environment is forced before
// any test runs, so every test of the suite runs on that path.
#include "forced_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rueckgabe::testing {

bool path_from_environment(forced_path& path) {
  // Read once in main, before any test starts a thread.
  const char* name = std::getenv("RUECKGABE_TEST_PATH");  // NOLINT(concurrency-mt-unsafe)
  if (name == nullptr || std::strcmp(name, "system") == 0) {
    path = forced_path::system;
    return true;
  }
  if (std::strcmp(name, "sse2") == 0) {
    path = forced_path::sse2;
    return true;
  }
  return false;
}

}  // namespace rueckgabe::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rueckgabe::testing::forced_path path{};
  if (!rueckgabe::testing::path_from_environment(path) || !rueckgabe::testing::force_path(path)) {
    (void)std::fputs("cannot force the code path named by RUECKGABE_TEST_PATH\n", stderr);
    return 2;
  }
  std::printf("code path: %s\n", path == rueckgabe::testing::forced_path::sse2 ? "sse2 forced" : "system's choice");
  return RUN_ALL_TESTS();
}
