// The platform calls the composition makes (the byte-string allocator and the
// processor-feature question) and the handle type. Windows builds take them
// from the system; host builds take the stand-in, which keeps the same block
// layout.
#pragma once

#if defined(_WIN32)
#include <windows.h>

#include <oleauto.h>
#else
#include <platform_host.h>
#endif
