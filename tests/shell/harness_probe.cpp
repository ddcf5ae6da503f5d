// The harness's own test: checks that hold, fail and skip, as the argument's
// letters say (h, f, s; "none" for none), a group run whole (w), one that
// returns early (x), one left out for a reason that holds (l) or does not
// (L), and a heap damaged past a block's end (d), so that CTest can pin the
// lines and the exit status the harness must give for each mix.
#include <windows.h>

#include <oleauto.h>

#include "harness.h"

#include <string.h>  // NOLINT(modernize-deprecated-headers): msvcrt.dll's, with no C++ library

namespace rueckgabe::suite {
namespace {

bool has(const char* letters, char letter) { return strchr(letters, letter) != nullptr; }

// A group as the suite's are: its checks, and the ways it can end.
void probe_group(const char* letters) {
  if (has(letters, 'l') || has(letters, 'L')) {
    left_out(has(letters, 'l'), "left out for %s", "a reason");
    return;
  }
  ok(true, "the group's first check");
  if (has(letters, 'x')) {
    return;
  }
  ok(true, "the group's second check");
}

unsigned probe() {
  arguments given = program_arguments();
  char letters[64];
  if (!next_argument(given, letters)) {
    trace("usage: harness_probe LETTERS (h, f, s, w, x, l, L, d) or none");
    return 2;
  }
  if (has(letters, 'h')) {
    ok(true, "a check that holds is not told");
  }
  if (has(letters, 'f')) {
    in_context(row, "row %d", 2);
    ok(false, "fails with %s, %d, %u, %x, %zx, %c, %ld, %s", "text", -12, 34U, 0xABCU, size_t{0xDEF}, 'q', -56L, "end");
  }
  if (has(letters, 's')) {
    skip("skipped for %s", "a reason");
  }
  if (has(letters, 'w') || has(letters, 'x') || has(letters, 'l') || has(letters, 'L')) {
    begin_group();
    probe_group(letters);
    ran_whole("probe_group");
  }
  if (has(letters, 'd')) {
    // What a store past the end of test's result would do.
    const BSTR block = SysAllocStringByteLen(nullptr, 24);
    char* past = reinterpret_cast<char*>(block) + 24;
    for (int i = 0; i < 256; ++i) {
      past[i] = 'x';
    }
    heap_is_sound("256 bytes written past a block");
    SysFreeString(block);
  }
  return finish();
}

}  // namespace
}  // namespace rueckgabe::suite

// The program's entry point, with no C runtime start-up ahead of it.
extern "C" RUECKGABE_REALIGN void start() { ExitProcess(rueckgabe::suite::probe()); }
