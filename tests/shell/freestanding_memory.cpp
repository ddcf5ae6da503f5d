// The two C library functions the compiler may call for loops and zeroing
// even when told the program is freestanding, for the library suite, which
// links no C runtime. Apart from the system headers, which declare them as
// imports from a C runtime.
#include <stddef.h>

extern "C" void* memset(void* to, int value, size_t size) {
  auto* out = static_cast<volatile unsigned char*>(to);
  for (size_t i = 0; i < size; ++i) {
    out[i] = static_cast<unsigned char>(value);
  }
  return to;
}

extern "C" void* memcpy(void* to, const void* from, size_t size) {
  auto* out = static_cast<volatile unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  for (size_t i = 0; i < size; ++i) {
    out[i] = in[i];
  }
  return to;
}
