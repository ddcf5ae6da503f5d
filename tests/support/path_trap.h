// With a path denied, its code in a loaded image must not run at all: a CPU
// without its instruction set would fault in it. The test programs run on
// CPUs that have them, so the denied paths are made to trap instead: the
// first byte of every function the image's link map places in a denied
// path's object (NAME.cpp.obj, a path's file being named by its row) becomes
// a breakpoint, and reaching one ends the process with exit code 3 and a
// line on stdout. Needs no C runtime but the system's C library, like the
// suite that uses it.
#pragma once

#include <windows.h>

namespace rueckgabe::testing {

// Reads the link map beside the image (rueckgabe.map: the GNU linker's or
// the MSVC-style one lld-link writes) and sets the traps on the objects of
// the `count` paths named. False when the map is missing, names no function
// of one of those objects, or does not fit the loaded image.
bool trap_paths(HMODULE module, const char* const* names, int count);

}  // namespace rueckgabe::testing
