// A caller's structured exception handler around a call that faults inside
// the library. On x64 the system finds the handler by unwinding through the
// library's frames with the unwind data in its exception directory; without
// that data the unwind fails and the caller's handler never gets control.
#include "suite.h"

// 64-bit Windows finds the handler by unwinding, on x64 and ARM64 alike.
#if defined(__x86_64__) || defined(__aarch64__)
#define RUECKGABE_FAULT_CASES 1
#else
#define RUECKGABE_FAULT_CASES 0
#endif

#if RUECKGABE_FAULT_CASES
namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): what the filter saw
volatile DWORD filtered_code = 0;

}  // namespace

// The scope's filter, called by the system's C-specific handler with the
// exception and the frame: it takes every exception, so the system unwinds to
// the scope's end.
extern "C" LONG rueckgabe_fault_filter(EXCEPTION_POINTERS* pointers, void* /*frame*/) {
  filtered_code = pointers->ExceptionRecord->ExceptionCode;
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

namespace rueckgabe::suite {

#if RUECKGABE_FAULT_CASES
namespace {

// Calls `fn` inside a guarded scope. Returns the exception code the filter
// saw, or 0 when the call returned normally.
#if defined(_MSC_VER)
// The compiler's own scope: it writes the same table and calls the filter
// through the system's C-specific handler.
__declspec(noinline) DWORD call_guarded(test_fn fn, const char* text) {
  filtered_code = 0;
  __try {
    SysFreeString(fn(text));
  } __except (rueckgabe_fault_filter(static_cast<EXCEPTION_POINTERS*>(_exception_info()), nullptr)) {
  }
  return filtered_code;
}
#else
// The scope written as the table the system's C-specific handler reads:
// begin, end, filter, and where to resume. The MinGW compilers have no
// __try; their code stays in the one text section the directives return to.
__attribute__((noinline)) DWORD call_guarded(test_fn fn, const char* text) {
  filtered_code = 0;
  __asm__ __volatile__(
      ".Lguard_begin:\n\t"
      ".seh_handler __C_specific_handler, @except\n\t"
      ".seh_handlerdata\n\t"
      ".long 1\n\t"
      ".rva .Lguard_begin, .Lguard_end, rueckgabe_fault_filter, .Lguard_end\n\t"
      ".text" ::
          : "memory");
  SysFreeString(fn(text));
  __asm__ __volatile__("nop\n.Lguard_end:\n\tnop" ::: "memory");
  return filtered_code;
}
#endif

}  // namespace
#endif

void fault_cases(const library& /*none*/) {
#if RUECKGABE_FAULT_CASES
  HMODULE module = LoadLibraryW(library_name());
  if (!ok(module != nullptr, "LoadLibrary: error %u", static_cast<unsigned>(GetLastError()))) {
    return;
  }
  const test_fn fn = find_test(module);
  // The text starts on a page that cannot be read.
  const guarded buffer = guard_after(64);
  const DWORD code = call_guarded(fn, buffer.end);
  ok(code == EXCEPTION_ACCESS_VIOLATION, "the caller's handler saw 0x%x, not an access violation",
     static_cast<unsigned>(code));
  // The library and the process carry on.
  ok(call_guarded(fn, "abc") == 0, "a call that does not fault reached the handler");
  call_gives({module, fn}, "abc", 3, "abc after the fault");
  release(buffer.base);
  FreeLibrary(module);
#else
  // The fact that leaves the group out, read off the image: no unwind data.
  HMODULE module = LoadLibraryW(library_name());
  if (!ok(module != nullptr, "LoadLibrary: error %u", static_cast<unsigned>(GetLastError()))) {
    return;
  }
  left_out(headers_of(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXCEPTION].Size == 0,
           "32-bit Windows finds a caller's handler by the frame chain, and the image has no unwind data");
  FreeLibrary(module);
#endif
}

}  // namespace rueckgabe::suite
