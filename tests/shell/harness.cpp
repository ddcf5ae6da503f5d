/*
 * Counts the suite's checks, skips and left-out cases in one process-wide tally and writes a line
 * to standard output for each that needs telling. The C++ functions and their extern "C" twins
 * collect their variable arguments and pass them to shared helpers, which format into a fixed
 * buffer and send it with a single WriteFile. Contexts pushed around a check appear in its message
 * until they are popped. For a group, begin_group must record the counts before the function runs,
 * so that ran_whole can afterwards look for checks it silently never reached. The closing line and
 * the exit code both come from finish.
 */
#include "harness.h"

#include <windows.h>

#include <string.h>  // NOLINT(modernize-deprecated-headers): msvcrt.dll's, with no C++ library

namespace rueckgabe::suite {
namespace {

constexpr size_t kLine = 1024;
// Limits the contexts that are stored, not how deeply pushes may nest.
constexpr int kDepth = 4;
constexpr size_t kContext = 160;

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the
// harness's tally and context stack, as any test harness keeps them; the
// counts are changed with interlocked operations, the stack by the main
// thread alone.
volatile LONG passed = 0;
volatile LONG failed = 0;
volatile LONG skips = 0;
// Counted besides passed or failed, not instead of them: left_out_here raises one of those too.
volatile LONG left_outs = 0;
char contexts[kDepth][kContext];
// May exceed kDepth, since pushes that find no room are still counted; readers of `contexts` must
// check both limits.
int depth = 0;
// What the counts were when the group being run began.
LONG failed_before = 0;
LONG skips_before = 0;
LONG left_outs_before = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// A line being written, cut at its capacity.
struct line {
  char text[kLine];
  size_t size;
};

// Drops what does not fit, so callers need no length check of their own. At most 1023 characters
// are kept.
void put(line& out, char c) {
  if (out.size < kLine - 1) {
    out.text[out.size++] = c;
  }
}

// A null text adds nothing, so a null argument for %s is harmless.
void put_text(line& out, const char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    put(out, *text);
  }
}

// Fills the digits from the right, since the lowest comes out first: 255 in base 16 stores 'f' at
// 23, then 'f' at 22. The loop runs at least once, so that 0 prints as "0". The 24 places hold a
// 64-bit value in base 10 (20 digits) or 16, but not in base 2.
void put_number(line& out, size_t value, unsigned base) {
  char digits[24];
  size_t at = sizeof digits;
  do {
    const auto digit = static_cast<unsigned>(value % base);
    digits[--at] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= base;
  } while (value != 0);
  while (at < sizeof digits) {
    put(out, digits[at++]);
  }
}

// A small printf: %s, %c, %d, %u, %x and %p, with z honoured for u and x alone. Widths and
// precisions are not understood. A new conversion must take exactly its own argument from `args`,
// or those after it are misread.
void put_format(line& out, const char* format, __builtin_va_list args) {
  for (; *format != '\0'; ++format) {
    if (*format != '%' || format[1] == '\0') {
      put(out, *format);
      continue;
    }
    ++format;
    bool wide = false;
    if (*format == 'z' && format[1] != '\0') {
      wide = true;
      ++format;
    } else if (*format == 'l' && format[1] != '\0') {
      // long is int's width on Windows: read as one, so that the arguments
      // after it stay in step.
      static_assert(sizeof(long) == sizeof(int));
      ++format;
    }
    switch (*format) {
      case 's':
        put_text(out, __builtin_va_arg(args, const char*));
        break;
      case 'c':
        // A char passed through "..." arrives as an int and must be fetched as one.
        put(out, static_cast<char>(__builtin_va_arg(args, int)));
        break;
      case 'd': {
        const int value = __builtin_va_arg(args, int);
        if (value < 0) {
          put(out, '-');
        }
        // Negating as unsigned avoids signed overflow for the lowest int: -2147483648 becomes
        // 2147483648, after the sign already written.
        put_number(out, value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value), 10);
        break;
      }
      case 'u':
      case 'x':
        // On 64-bit Windows size_t is wider than unsigned, so reading a %zu argument as unsigned
        // would lose its upper 32 bits.
        put_number(out, wide ? __builtin_va_arg(args, size_t) : __builtin_va_arg(args, unsigned),
                   *format == 'u' ? 10 : 16);
        break;
      case 'p':
        put_text(out, "0x");
        put_number(out, reinterpret_cast<ULONG_PTR>(__builtin_va_arg(args, const void*)), 16);
        break;
      default:
        // An unknown letter prints itself and takes no argument, which is also how %% gives a
        // single '%'.
        put(out, *format);
    }
  }
}

void write(const line& out) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.text, static_cast<DWORD>(out.size), &written, nullptr);
}

// "file:line: <what>: <contexts>: " with the file's folders dropped.
void put_place(line& out, const char* file, int at, const char* what) {
  const char* name = file;
  for (const char* c = file; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') {
      name = c + 1;
    }
  }
  put_text(out, name);
  put(out, ':');
  put_number(out, static_cast<size_t>(at), 10);
  put_text(out, ": ");
  put_text(out, what);
  put_text(out, ": ");
  // The second limit matters when pushes went deeper than the stack: `depth` then counts contexts
  // that were never stored.
  for (int i = 0; i < depth && i < kDepth; ++i) {
    put_text(out, contexts[i]);
    put_text(out, ": ");
  }
}

// One whole line, with its place first when `what` names one: written at
// once, so that lines from several threads do not mix.
void write_line(const char* file, int at, const char* what, const char* format, __builtin_va_list args) {
  line out{};
  if (what != nullptr) {
    put_place(out, file, at, what);
  }
  put_format(out, format, args);
  put(out, '\n');
  write(out);
}

}  // namespace

namespace {

// The format is used only on failure, so a passing check writes nothing. The result comes back so
// that a caller can stop when later steps depend on it.
bool check_with(const char* file, int line_number, bool good, const char* format, __builtin_va_list args) {
  if (good) {
    InterlockedIncrement(&passed);
    return true;
  }
  InterlockedIncrement(&failed);
  write_line(file, line_number, "Test failed", format, args);
  return false;
}

void skipped_with(const char* file, int line_number, const char* format, __builtin_va_list args) {
  InterlockedIncrement(&skips);
  write_line(file, line_number, "Tests skipped", format, args);
}

// Formats at once and stores the text, cut at 159 characters, so the arguments need not outlive
// the call.
bool push_context_with(const char* format, __builtin_va_list args) {
  line out{};
  put_format(out, format, args);
  if (depth < kDepth) {
    const size_t size = out.size < kContext - 1 ? out.size : kContext - 1;
    for (size_t i = 0; i < size; ++i) {
      contexts[depth][i] = out.text[i];
    }
    contexts[depth][size] = '\0';
  }
  // Raised even when nothing was stored, so that each pop still undoes its own push.
  ++depth;
  return true;
}

}  // namespace

bool check(const char* file, int line_number, bool good, const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  const bool held = check_with(file, line_number, good, format, args);
  __builtin_va_end(args);
  return held;
}

void skipped(const char* file, int line_number, const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  skipped_with(file, line_number, format, args);
  __builtin_va_end(args);
}

// Leaving a case out is itself a check: `holds` is the fact that justifies it. The reason is
// written either way, and a fact that does not hold counts as a failure.
bool left_out_here(const char* file, int line_number, bool holds, const char* format, ...) {
  InterlockedIncrement(holds ? &passed : &failed);
  InterlockedIncrement(&left_outs);
  __builtin_va_list args;
  __builtin_va_start(args, format);
  write_line(file, line_number, holds ? "Left out here" : "Test failed: left out, but this does not hold", format,
             args);
  __builtin_va_end(args);
  return holds;
}

void trace(const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  // Without a `what` the line gets no place and no contexts, so the file and line number passed
  // here are not read.
  write_line(nullptr, 0, nullptr, format, args);
  __builtin_va_end(args);
}

bool push_context(const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  push_context_with(format, args);
  __builtin_va_end(args);
  return true;
}

void pop_context() {
  if (depth > 0) {
    --depth;
  }
}

// Returns 1 after any failure, 77 when nothing passed but something was skipped, and 1 when no
// check ran at all, so an empty run cannot look like success. The counts stay as they are.
unsigned finish() {
  line out{};
  put_number(out, static_cast<size_t>(passed), 10);
  put_text(out, " passed, ");
  put_number(out, static_cast<size_t>(failed), 10);
  put_text(out, " failed");
  if (skips != 0) {
    put_text(out, ", ");
    put_number(out, static_cast<size_t>(skips), 10);
    put_text(out, " skipped");
  }
  put(out, '\n');
  write(out);
  if (failed != 0) {
    return 1;
  }
  if (passed == 0) {
    return skips != 0 ? 77U : 1U;
  }
  return 0;
}

bool heap_is_sound(const char* what) {
  if (ok(HeapValidate(GetProcessHeap(), 0, nullptr) != FALSE, "%s: the process heap is damaged", what)) {
    return true;
  }
  // The run ends here: freeing or allocating on a damaged heap crashes or
  // hangs inside the heap's own code, under its lock, which keeps even the
  // system's crash handling from ending the process.
  TerminateProcess(GetCurrentProcess(), finish());
  // Reached only if the process could not be ended; the function needs a value on this path.
  return false;
}

void begin_group() {
  failed_before = failed;
  skips_before = skips;
  left_outs_before = left_outs;
}

namespace {

bool same_name(const char* a, const char* b) { return strcmp(a, b) == 0; }

// Tells each site of `function` that no run reached; the records lie in the
// image's writable sections, at their own alignment.
bool report_unreached(const char* function) {
  // The base of the running program itself, so check sites inside loaded DLLs are not searched.
  const auto base = reinterpret_cast<ULONG_PTR>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<ULONG_PTR>(dos->e_lfanew));
  // The section table follows the optional header (IMAGE_FIRST_SECTION, whose
  // casts the warnings refuse).
  const auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
      reinterpret_cast<const char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
  bool whole = true;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) {
      continue;
    }
    // VirtualSize is the section's extent in memory, which is what is walked here; its size in the
    // file can differ.
    const ULONG_PTR end = base + section->VirtualAddress + section->Misc.VirtualSize;
    // Steps by alignment rather than by record size, because other data may lie between the
    // records. The limit keeps a whole record inside the section.
    for (ULONG_PTR at = base + section->VirtualAddress; at + sizeof(check_site) <= end; at += alignof(check_site)) {
      const auto* site = reinterpret_cast<const check_site*>(at);
      // Both marks are tested before `function` is followed: at most addresses these bytes are no
      // record, and the pointer in them would be garbage.
      if (site->mark[0] != kSiteMark[0] || site->mark[1] != kSiteMark[1] || site->reached != 0 ||
          !same_name(site->function, function)) {
        continue;
      }
      // Each unreached site counts as a failure of its own, so finish reports it in the exit code
      // too.
      InterlockedIncrement(&failed);
      line out{};
      put_place(out, site->file, site->line, "Test failed");
      put_text(out, function);
      put_text(out, " returned before this check, with none failed\n");
      write(out);
      whole = false;
    }
  }
  return whole;
}

}  // namespace

bool ran_whole(const char* function) {
  // A failure, skip or left-out case since begin_group explains an early return, so unreached
  // sites are then not reported. Only a new failure makes the answer false: a group that merely
  // skipped still gives true.
  if (failed != failed_before || skips != skips_before || left_outs != left_outs_before) {
    return failed == failed_before;
  }
  return report_unreached(function);
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

arguments program_arguments() {
  const char* at = GetCommandLineA();
  // The program's own name, quoted when it holds spaces.
  if (*at == '"') {
    for (++at; *at != '\0' && *at != '"'; ++at) {
    }
    if (*at == '"') {
      ++at;
    }
  } else {
    for (; *at != '\0' && !is_space(*at); ++at) {
    }
  }
  return {at};
}

// Splits at spaces and tabs only; quotes have no meaning here. Returns false with an empty word
// once the command line is used up.
bool next_argument(arguments& from, char (&word)[64]) {
  const char* at = from.rest;
  for (; is_space(*at); ++at) {
  }
  size_t size = 0;
  for (; *at != '\0' && !is_space(*at); ++at) {
    // A word over 63 characters is cut, but the loop still consumes the rest, so its tail does not
    // come back as the next argument.
    if (size + 1 < sizeof word) {
      word[size++] = *at;
    }
  }
  word[size] = '\0';
  from.rest = at;
  return size != 0;
}

size_t text_size(const char* text) { return strlen(text); }

bool same_bytes(const void* a, const void* b, size_t size) { return memcmp(a, b, size) == 0; }

bool same_text(const char* a, const char* b) { return strcmp(a, b) == 0; }

void fill(char* to, char value, size_t size) { memset(to, value, size); }

}  // namespace rueckgabe::suite

// The same for C.
// NOLINTBEGIN(cert-dcl50-cpp): printf-style, as the C side calls them
extern "C" int rueckgabe_check(const char* file, int line, int good, const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  // Calls the same helper as the C++ check, so C and C++ callers share one tally and one context
  // stack.
  const bool held = rueckgabe::suite::check_with(file, line, good != 0, format, args);
  __builtin_va_end(args);
  return held ? 1 : 0;
}

extern "C" void rueckgabe_skipped(const char* file, int line, const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  rueckgabe::suite::skipped_with(file, line, format, args);
  __builtin_va_end(args);
}

extern "C" void rueckgabe_trace(const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  rueckgabe::suite::write_line(nullptr, 0, nullptr, format, args);
  __builtin_va_end(args);
}

extern "C" int rueckgabe_push_context(const char* format, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, format);
  rueckgabe::suite::push_context_with(format, args);
  __builtin_va_end(args);
  return 1;
}
// NOLINTEND(cert-dcl50-cpp)

extern "C" void rueckgabe_pop_context(void) { rueckgabe::suite::pop_context(); }

extern "C" unsigned rueckgabe_finish(void) { return rueckgabe::suite::finish(); }
