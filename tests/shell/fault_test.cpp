// A caller's structured exception handler around a call that faults inside
// the library. On x64 the system finds the handler by unwinding through the
// library's frames with the unwind data in its exception directory; without
// that data the unwind fails and the caller's handler never gets control.
#include "bstr_owner.h"
#include "guarded_buffer.h"
#include "library.h"

#include <gtest/gtest.h>

#include <string_view>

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

namespace rueckgabe::testing {
namespace {

// Calls `fn` inside a guarded scope, written as the scope table the system's
// C-specific handler reads: begin, end, filter, and where to resume. Returns
// the exception code the filter saw, or 0 when the call returned normally.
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

TEST(caller_handler, gets_control_back_from_a_fault_inside_the_library) {
  const unique_library module = load_library();
  ASSERT_TRUE(module);
  const test_fn fn = find_test(module.get());
  ASSERT_NE(fn, nullptr);
  // The text starts on a page that cannot be read.
  const guarded_buffer buffer(64);
  const char* unreadable = buffer.data() + buffer.size();
  EXPECT_EQ(call_guarded(fn, unreadable), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

  // The library and the process carry on.
  EXPECT_EQ(call_guarded(fn, "abc"), 0U);
  const unique_bstr result(fn("abc"));
  EXPECT_EQ(bytes_of(result), std::string_view("abc DLL R\xFC"
                                               "ckgabewert ###"));
}

}  // namespace
}  // namespace rueckgabe::testing
