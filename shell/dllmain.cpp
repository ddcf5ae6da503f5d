// The library shell: the loader's entry point and the one export. The image's
// entry point is DllMain itself, with no C runtime start-up ahead of it. The
// loader calls it under its lock, and all it does is return TRUE: it waits
// on nothing, loads nothing, and cannot make the load fail.
#define RUECKGABE_API
#include <rueckgabe.h>

#include "compose.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) { return TRUE; }

// 32-bit callers may leave the stack aligned to only four bytes; the
// compilers for this target assume no more and realign where they need to.
extern "C" BSTR WINAPI test(const char* text) { return rueckgabe::compose(text); }
