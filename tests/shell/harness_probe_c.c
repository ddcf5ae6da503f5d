/*
 * The harness as C programs use it: checks that hold, fail and skip, as the
 * argument's letters say (h, f, s; "none" for none), so that CTest can pin
 * the lines and the exit status the C side must give, as harness_probe does
 * for the C++ side.
 */
#include <windows.h>

#include <string.h>

#include "harness.h"

/* The command line's last word. */
static const char* last_word(const char* line) {
  const char* word = line;
  for (const char* at = line; *at != '\0'; ++at) {
    if ((*at == ' ' || *at == '\t') && at[1] != ' ' && at[1] != '\t' && at[1] != '\0') {
      word = at + 1;
    }
  }
  return word;
}

static unsigned probe(void) {
  const char* letters = last_word(GetCommandLineA());
  if (strchr(letters, 'h') != NULL) {
    ok(1, "a check that holds is not told");
  }
  if (strchr(letters, 'f') != NULL) {
    push_context("row %d", 2);
    ok(0, "fails with %s, %d, %u, %x, %zx, %c, %ld, %s", "text", -12, 34U, 0xABCU, (size_t)0xDEF, 'q', -56L, "end");
    pop_context();
  }
  if (strchr(letters, 's') != NULL) {
    skip("skipped for %s", "a reason");
  }
  return finish();
}

/* No C runtime: the process starts here. */
RUECKGABE_REALIGN void start(void) { ExitProcess(probe()); }
