// One code path as the chooser, the tests and the benchmark see it: a bounded
// NUL scan and the writing of the result's parts, both built in the path's
// own file for the path's own instruction set. That file includes this
// header and no other path's code, the baseline's included: only what it
// builds itself is built with its instruction set, so the linker can never
// keep that copy of an inline function for code that runs on every CPU.
#pragma once

#include "result_parts.h"

#include <path_table.h>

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
// The parts back to back from `out`, which holds room for all of them.
using write_fn = void (*)(char* out, const result_parts& parts) noexcept;

// A row of the table (path_choice.h).
struct code_path {
  const char* name;
  bool (*usable)() noexcept;  // asked afresh each time: may the CPU and system run it now
  scan_fn scan;
  write_fn write;
  std::size_t width;  // its lanes type's block width
};

// Each row's file (compose/NAME.cpp) defines its two functions.
#define RUECKGABE_DECLARE_PATH(name, feature, width)                     \
  std::size_t scan_##name(const char* text, std::size_t limit) noexcept; \
  void write_##name(char* out, const result_parts& parts) noexcept;
RUECKGABE_PATH_TABLE(RUECKGABE_DECLARE_PATH)
#undef RUECKGABE_DECLARE_PATH

// The block width each row's lanes type must have, for its file to assert.
namespace path_width {
#define RUECKGABE_PATH_WIDTH(name, feature, width) inline constexpr std::size_t name = width;
RUECKGABE_PATH_TABLE(RUECKGABE_PATH_WIDTH)
#undef RUECKGABE_PATH_WIDTH
}  // namespace path_width

}  // namespace rueckgabe
