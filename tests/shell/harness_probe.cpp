// The harness's own test: checks that hold, fail and skip, as the argument's
// letters say (h, f, s; "none" for none), so that CTest can pin the lines and
// the exit status the harness must give for each mix.
#include <windows.h>

#include "harness.h"

namespace rueckgabe::suite {
namespace {

bool has(const char* letters, char letter) {
  for (; *letters != '\0'; ++letters) {
    if (*letters == letter) {
      return true;
    }
  }
  return false;
}

unsigned probe() {
  arguments given = program_arguments();
  char letters[64];
  if (!next_argument(given, letters)) {
    trace("usage: harness_probe LETTERS (h, f, s) or none");
    return 2;
  }
  if (has(letters, 'h')) {
    ok(true, "a check that holds is not told");
  }
  if (has(letters, 'f')) {
    in_context(row, "row %d", 2);
    ok(false, "fails with %s, %d, %u, %x, %zx, %c", "text", -12, 34U, 0xABCU, size_t{0xDEF}, 'q');
  }
  if (has(letters, 's')) {
    skip("skipped for %s", "a reason");
  }
  return finish();
}

}  // namespace
}  // namespace rueckgabe::suite

// The program's entry point, with no C runtime start-up ahead of it.
extern "C" RUECKGABE_REALIGN void start() { ExitProcess(rueckgabe::suite::probe()); }
