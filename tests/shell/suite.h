// The library suite's common pieces: the library loaded from the program's
// own folder as a caller loads it; the result a call must give and memory
// laid out to show a fault are result_cases.h's, shared with the host.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include "harness.h"
#include "result_cases.h"

namespace rueckgabe::suite {

// The system's UTF-16 texts are wchar_t in MinGW's headers and char16_t in
// Wine's: written as the latter, read as either.
#define RUECKGABE_WIDE(text) reinterpret_cast<const WCHAR*>(u"" text)

inline const WCHAR* library_name() { return RUECKGABE_WIDE("rueckgabe.dll"); }

using test_fn = BSTR(WINAPI*)(const char*);
using entry_fn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// The library as the suite holds it once loaded; set up before any case runs.
struct library {
  HMODULE module;
  test_fn fn;
};

test_fn find_test(HMODULE module);
const IMAGE_NT_HEADERS* headers_of(HMODULE module);

// Here `call` (result_cases.h) calls the library, then checks that the
// process heap, which the result comes from, is still sound (heap_is_sound,
// harness.h): a store past the result's end that faults nothing shows
// there, before freeing the result could hide or trip on it.

// The case groups, the rows of the table in suite.cpp. The loader and fault
// groups load the library themselves and are given none.
void loader_cases(const library& none);
void fault_cases(const library& none);
void export_cases(const library& under);
void path_cases(const library& under);
// result_cases, page_end_cases, bound_cases, thread_cases: result_cases.h.
void thread_start_cases(const library& under);
void calling_convention_cases(const library& under);
void entry_point_cases(const library& under);
void caller_view_cases(const library& under);
void version_cases(const library& under);

}  // namespace rueckgabe::suite
