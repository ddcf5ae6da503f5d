// The result cases, written once: the host builds them against the
// composition (tests/compose/host_cases.cpp), every Windows preset against
// the loaded library (tests/shell/suite.cpp). Both give the cases the small
// interface below and run them on the harness of harness.h; the oracle is
// this file's, built on contract.h.
#pragma once

#include "contract.h"
#include "guarded_buffer.h"
#include "harness.h"
#include "platform.h"

namespace rueckgabe::suite {

// What the cases call: the loaded library on Windows, nothing on the host.
struct library;

// Each build's own. The call, with whatever check follows each call there;
// the caller frees the result with SysFreeString.
BSTR call(const library& under, const char* text);
// `size` committed bytes, zeroed and page-aligned; nullptr when refused.
char* allocate(size_t size);
void release(void* at);
// `size` readable bytes whose end is right before a no-access page.
using testing::guard_after;
using testing::guarded;
using testing::release;
// `body` on `count` threads at once, each given its own argument; false when
// a thread could not be started (the others are still awaited).
bool run_in_threads(int count, void (*body)(void* argument), void* const* arguments);

// The oracle. Whether `result` is what a caller must get for the `length`
// bytes at `text`: those bytes, the tag, the run; its byte count ahead and
// two zero bytes after. Every mismatch is a failed check, told with `what`.
bool result_is(BSTR result, const char* text, size_t length, const char* what);
// The same without a word, for threads that count.
bool result_matches(BSTR result, const char* text, size_t length);
// Calls and checks the result against the first `length` bytes of `text`.
bool call_gives(const library& under, const char* text, size_t length, const char* what);

// `length` letters a..z and a NUL after them.
void letters(char* text, size_t length);

// The groups of result cases.
void result_cases(const library& under);
void page_end_cases(const library& under);
void bound_cases(const library& under);
void thread_cases(const library& under);

}  // namespace rueckgabe::suite
