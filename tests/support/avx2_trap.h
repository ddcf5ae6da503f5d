// With AVX2 denied, the AVX2 path of a loaded image must not run at all: a
// CPU without AVX2 would fault in it. The test programs run on CPUs that
// have AVX2, so the path is made to trap instead: the first byte of every
// function the image's link map places in the AVX2 object becomes a
// breakpoint, and reaching one ends the process with exit code 3 and a line
// on stdout. Needs no C runtime, like the suite that uses it.
#pragma once

#include <windows.h>

namespace rueckgabe::testing {

// Reads the link map beside the image (rueckgabe.map: the GNU linker's or
// the MSVC-style one lld-link writes) and sets the traps. False when the map
// is missing, names no AVX2 function, or does not fit the loaded image.
bool trap_avx2_path(HMODULE module);

}  // namespace rueckgabe::testing
