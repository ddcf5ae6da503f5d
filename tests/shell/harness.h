// A test harness for programs with no compiler's C runtime (the system's
// msvcrt.dll gives them its string and memory functions), in C++ or C:
// each check is `ok(cond, format, ...)`, told on stdout when it fails;
// `skip` says what was not run and why; a context names the table row the
// checks that follow belong to. The last line is `N passed, N failed` (and
// the skips, when there are some), and the exit code is 0 only when nothing
// failed and something passed, 77 (skipped) when nothing failed or passed
// and something was skipped, else 1.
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

// The compiler checks the arguments against the formats.
#if defined(__clang__)
#define RUECKGABE_FORMAT(at) __attribute__((format(printf, at, (at) + 1)))
#else
#define RUECKGABE_FORMAT(at) __attribute__((format(gnu_printf, at, (at) + 1)))
#endif

// The harness for C: the same checks, lines and closing line, without the
// C++ side's groups. Non-zero is true.
#if defined(__cplusplus)
extern "C" {
#endif
RUECKGABE_FORMAT(4) int rueckgabe_check(const char* file, int line, int good, const char* format, ...);
RUECKGABE_FORMAT(3) void rueckgabe_skipped(const char* file, int line, const char* format, ...);
RUECKGABE_FORMAT(1) void rueckgabe_trace(const char* format, ...);
RUECKGABE_FORMAT(1) int rueckgabe_push_context(const char* format, ...);
void rueckgabe_pop_context(void);
unsigned rueckgabe_finish(void);
#if defined(__cplusplus)
}
#endif

#if !defined(__cplusplus)
#define ok(cond, ...) rueckgabe_check(__FILE__, __LINE__, (cond), __VA_ARGS__)
#define fail_check(...) rueckgabe_check(__FILE__, __LINE__, 0, __VA_ARGS__)
#define skip(...) rueckgabe_skipped(__FILE__, __LINE__, __VA_ARGS__)
#define trace rueckgabe_trace
#define push_context rueckgabe_push_context
#define pop_context rueckgabe_pop_context
#define finish rueckgabe_finish
#else

namespace rueckgabe::suite {

// Where a check stands. On Windows every `ok` of the program leaves one such
// record in the image's data, made when the compiler instantiates it, so
// even a check after an early return has one; a group that returned before
// one of its own checks is told although no check failed (ran_whole). The
// records are found by their mark, since no linker here keeps a section of
// template instances in order. The host's harness counts nothing of the
// kind.
struct check_site {
  unsigned mark[2];
  const char* file;
  const char* function;
  int line;
  int reached;
};
inline constexpr unsigned kSiteMark[2] = {0x6b636863U, 0x65746973U};

#if defined(_WIN32)
// A string literal as a template argument.
template <size_t Size>
struct site_text {
  char text[Size];
  // NOLINTNEXTLINE(google-explicit-constructor): made from the literal itself
  constexpr site_text(const char (&from)[Size]) {
    for (size_t i = 0; i < Size; ++i) {
      text[i] = from[i];
    }
  }
};

namespace {
template <site_text File, site_text Function, int Line>
struct site_of {
  __attribute__((used)) static inline check_site record{
      {kSiteMark[0], kSiteMark[1]}, File.text, Function.text, Line, 0};
};
}  // namespace

#define RUECKGABE_SITE() \
  __atomic_store_n(&::rueckgabe::suite::site_of<__FILE__, __func__, __LINE__>::record.reached, 1, __ATOMIC_RELAXED)
#else
#define RUECKGABE_SITE() static_cast<void>(0)
#endif

// Counts the check; on failure writes "file:line: Test failed: <context>:
// <text>". Safe to call from any thread.
#define ok(cond, ...) (RUECKGABE_SITE(), ::rueckgabe::suite::check(__FILE__, __LINE__, (cond), __VA_ARGS__))
// A check that only a path already gone wrong reaches (storage refused, say):
// a failure, with no site a whole run must reach.
#define fail_check(...) ::rueckgabe::suite::check(__FILE__, __LINE__, false, __VA_ARGS__)
#define skip(...) ::rueckgabe::suite::skipped(__FILE__, __LINE__, __VA_ARGS__)
// A group that does not apply where it runs says why, and the reason is a
// check of its own: `holds` is that reason read off this process or the
// image, so a group cannot drop out of a build whose facts say it applies.
#define left_out(holds, ...) ::rueckgabe::suite::left_out_here(__FILE__, __LINE__, (holds), __VA_ARGS__)

RUECKGABE_FORMAT(4) bool check(const char* file, int line, bool good, const char* format, ...);
RUECKGABE_FORMAT(3) void skipped(const char* file, int line, const char* format, ...);
RUECKGABE_FORMAT(4) bool left_out_here(const char* file, int line, bool holds, const char* format, ...);
// Whether the process heap is sound, as a check: a store past a block's end
// that faults nothing shows there. A damaged heap ends the program at once
// with the closing line and status 1; `what` names what came before.
bool heap_is_sound(const char* what);
// A line on stdout, for what the reader should know of a passing run.
RUECKGABE_FORMAT(1) void trace(const char* format, ...);

// Contexts nest, and every check made while one is pushed carries it. Only
// the program's main thread pushes and pops them.
RUECKGABE_FORMAT(1) bool push_context(const char* format, ...);
void pop_context();

// The closing line; the process's exit code: 1 when a check failed or none
// was made (a group compiled out passes nothing), 77 when none was made but
// some were skipped, else 0.
unsigned finish();

// A group's run, between these two: `function` names the function that
// holds its checks. A run that neither failed, skipped nor was left out must
// have reached every check that function holds; each one it did not reach
// is a failure, told at its own line. False when the run failed.
void begin_group();
bool ran_whole(const char* function);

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

#endif
