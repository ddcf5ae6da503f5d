// One code path as the chooser, the tests and the benchmark see it: a bounded
// NUL scan and the writing of the pieces, both built in the path's own file
// for the path's own instruction set. That file includes this header and no
// other path's code, the baseline's included: only what it builds itself is
// built with its instruction set, so the linker can never keep that copy of
// an inline function for code that runs on every CPU.
#pragma once

#include "pieces.h"

#include <cstddef>

// ARM64EC code is ARM64 code, though its compilers define the x64 macros
// too (_M_X64, __x86_64__), for x64's data layout: it is named first.
#if defined(__aarch64__) || defined(_M_ARM64) || defined(_M_ARM64EC) || defined(__arm64ec__)
#define RUECKGABE_ARM64 1
#else
#define RUECKGABE_ARM64 0
#endif

#if !RUECKGABE_ARM64 && (defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64))
#define RUECKGABE_X86 1
#else
#define RUECKGABE_X86 0
#endif

namespace rueckgabe {

// The length of the text up to its first NUL, never more than `limit`.
using scan_fn = std::size_t (*)(const char* text, std::size_t limit) noexcept;
// The pieces back to back from `out`, which holds room for all of them.
using write_fn = void (*)(char* out, const pieces& parts) noexcept;

// A row of an architecture's table (paths.h).
struct code_path {
  const char* name;
  bool (*usable)() noexcept;  // asked afresh each time: may the CPU and system run it now
  scan_fn scan;
  write_fn write;
};

// Each path's own file defines its two functions.
#if RUECKGABE_X86
std::size_t scan_sse2(const char* text, std::size_t limit) noexcept;  // sse2.cpp
void write_sse2(char* out, const pieces& parts) noexcept;
std::size_t scan_avx2(const char* text, std::size_t limit) noexcept;  // avx2.cpp
void write_avx2(char* out, const pieces& parts) noexcept;
#elif RUECKGABE_ARM64
std::size_t scan_neon(const char* text, std::size_t limit) noexcept;  // neon.cpp
void write_neon(char* out, const pieces& parts) noexcept;
#else
std::size_t scan_plain(const char* text, std::size_t limit) noexcept;  // plain.cpp
void write_plain(char* out, const pieces& parts) noexcept;
#endif

}  // namespace rueckgabe
