/* A rueckgabe.dll that is wrong by one byte: for examples/c/hello.c's text
   "abc" it returns the answer without its last "#". The test of
   tests/support/expect_output runs that caller against it, which must fail. */
#include <windows.h>

#include <oleauto.h>

#include "abc_result.h"

__declspec(dllexport) BSTR WINAPI test(const char* text) {
  (void)text;
  static const char answer[] = RUECKGABE_ABC_RESULT;
  return SysAllocStringByteLen(answer, sizeof answer - 2);
}
