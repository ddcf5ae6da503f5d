// The two allocator calls the composition needs, and the byte-string handle
// type. Windows builds take them from the system's OLEAUT32; host builds take
// the stand-in, which keeps the same block layout.
#pragma once

#if defined(_WIN32)
#include <windows.h>

#include <oleauto.h>
#else
#include <oleaut_host.h>
#endif
