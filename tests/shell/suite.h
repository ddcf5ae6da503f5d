// The library suite's common pieces: the library loaded from the program's
// own folder as a caller loads it, the result a call must give, and memory
// laid out to show a fault.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include "harness.h"

namespace rueckgabe::suite {

// The system's UTF-16 texts are wchar_t in MinGW's headers and char16_t in
// Wine's: written as the latter, read as either.
#define RUECKGABE_WIDE(text) reinterpret_cast<const WCHAR*>(u"" text)

inline const WCHAR* library_name() { return RUECKGABE_WIDE("rueckgabe.dll"); }
inline constexpr size_t kInputBound = size_t{1} << 24;
inline constexpr char kTag[] =
    " DLL R\xFC"
    "ckgabewert ";
inline constexpr size_t kTagSize = sizeof kTag - 1;

using test_fn = BSTR(WINAPI*)(const char*);
using entry_fn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// The library as the suite holds it once loaded; set up before any case runs.
struct library {
  HMODULE module;
  test_fn fn;
};

test_fn find_test(HMODULE module);
const IMAGE_NT_HEADERS* headers_of(HMODULE module);

// Whether `result` is what a caller must get for the `length` bytes at
// `text`: those bytes, the tag, one '#' per unit of the length's low 16 bits
// read as a signed count; its byte count ahead and two zero bytes after.
// Every mismatch is a failed check, told with `what`.
bool result_is(BSTR result, const char* text, size_t length, const char* what);

// Calls the library, then checks that the process heap, which the result
// comes from, is still sound: a store past the result's end that faults
// nothing shows there, before freeing the result could hide or trip on it.
// A damaged heap ends the program with the closing line and status 1.
BSTR call(const library& under, const char* text);
// That check alone, for calls made by other means; `what` names the call.
bool heap_is_sound(const char* what);

// Calls the library and checks its result against the first `length` bytes
// of `text`.
bool call_gives(const library& under, const char* text, size_t length, const char* what);

// The same check without a word on stdout, for threads that count.
bool result_matches(BSTR result, const char* text, size_t length);

// `size` committed bytes, zeroed; nullptr when refused.
char* allocate(size_t size);
void release(void* at);

// `size` readable bytes whose end is right before a no-access page.
struct guarded {
  char* base;
  char* end;
};
guarded guard_after(size_t size);

// `length` letters a..z and a NUL after them.
void letters(char* text, size_t length);

// The case groups, the rows of the table in suite.cpp. The loader and fault
// groups load the library themselves and are given none.
void loader_cases(const library& none);
void fault_cases(const library& none);
void export_cases(const library& under);
void path_cases(const library& under);
void result_cases(const library& under);
void page_end_cases(const library& under);
void bound_cases(const library& under);
void thread_cases(const library& under);
void thread_start_cases(const library& under);
void calling_convention_cases(const library& under);
void entry_point_cases(const library& under);
void caller_view_cases(const library& under);
void version_cases(const library& under);

}  // namespace rueckgabe::suite
