// A test harness for programs with no compiler's C runtime (the system's
// msvcrt.dll gives them its string and memory functions): each check is `ok(cond,
// format, ...)`, told on stdout when it fails; `skip` says what was not run
// and why; a context names the table row the checks that follow belong to.
// The last line is `N passed, N failed` (and the skips, when there are
// some), and the exit code is 0 only when nothing failed and something passed.
//
// Formats know %s, %c, %d, %u, %x (int width), %zu, %zx (size_t width) and
// %p: what the checks here print, and nothing that needs 64-bit division on
// a 32-bit target, which would call a helper of the C runtime.
#pragma once

#include <stddef.h>  // NOLINT(modernize-deprecated-headers): also built with no C++ library

// 32-bit Windows starts a program or a thread on a stack aligned to four
// bytes only; what runs there realigns it for the vector spills the
// compiler may make.
#if defined(__i386__)
#define RUECKGABE_REALIGN __attribute__((force_align_arg_pointer))
#else
#define RUECKGABE_REALIGN
#endif

namespace rueckgabe::suite {

// Counts the check; on failure writes "file:line: Test failed: <context>:
// <text>". Safe to call from any thread.
#define ok(cond, ...) ::rueckgabe::suite::check(__FILE__, __LINE__, (cond), __VA_ARGS__)
#define skip(...) ::rueckgabe::suite::skipped(__FILE__, __LINE__, __VA_ARGS__)

// The compiler checks the arguments against the formats.
#if defined(__clang__)
#define RUECKGABE_FORMAT(at) __attribute__((format(printf, at, (at) + 1)))
#else
#define RUECKGABE_FORMAT(at) __attribute__((format(gnu_printf, at, (at) + 1)))
#endif

RUECKGABE_FORMAT(4) bool check(const char* file, int line, bool good, const char* format, ...);
RUECKGABE_FORMAT(3) void skipped(const char* file, int line, const char* format, ...);
// A line on stdout, for what the reader should know of a passing run.
RUECKGABE_FORMAT(1) void trace(const char* format, ...);

// Contexts nest, and every check made while one is pushed carries it. Only
// the program's main thread pushes and pops them.
RUECKGABE_FORMAT(1) bool push_context(const char* format, ...);
void pop_context();

// The closing line; the process's exit code: 1 when a check failed or none
// was made (a group compiled out passes nothing), else 0.
unsigned finish();

// The program's arguments after its own name, read from the command line
// the system holds (there is no C runtime to split it): words parted by
// spaces and tabs, no quoting, since the programs here take only names.
struct arguments {
  const char* rest;
};
arguments program_arguments();
// The next word into `word` (cut at its capacity); false when none is left.
bool next_argument(arguments& from, char (&word)[64]);

// One context for the life of a scope: `in_context(row, "length %zu", n);`.
class context {
 public:
  explicit context(bool /*pushed*/) {}
  ~context() { pop_context(); }
  context(const context&) = delete;
  context& operator=(const context&) = delete;
};
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is a declarator
#define in_context(name, ...) const ::rueckgabe::suite::context name(::rueckgabe::suite::push_context(__VA_ARGS__))

// The system's C library's (msvcrt.dll) under these names; the host's own on
// the host.
size_t text_size(const char* text);
bool same_bytes(const void* a, const void* b, size_t size);
bool same_text(const char* a, const char* b);
void fill(char* to, char value, size_t size);

}  // namespace rueckgabe::suite
