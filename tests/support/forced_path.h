// Which code path a test program holds the library to. The library asks the
// system whether AVX2 may run; a test program can have that question
// answered "no" for the library alone, so that the SSE2 path runs on a CPU
// that has AVX2. The library itself gains no switch: only the answer changes.
#pragma once

namespace rueckgabe::testing {

enum class forced_path {
  system,  // the system's own answer
  sse2,    // AVX2 denied
};

// RUECKGABE_TEST_PATH=sse2 forces the SSE2 path; unset or "system" leaves
// the system's answer. Anything else is refused.
bool path_from_environment(forced_path& path);

// Defined by each suite: installs the answer for what it tests. False when
// that cannot be done.
bool force_path(forced_path path);

}  // namespace rueckgabe::testing
