/* A rueckgabe.dll that is wrong by one byte: for examples/c/hello.c's text
   "abc" it returns the answer without its last "#". The test of
   tests/support/expect_output runs that caller against it, which must fail. */
#include <windows.h>

#include <oleauto.h>

__declspec(dllexport) BSTR WINAPI test(const char* text) {
  (void)text;
  static const char answer[] =
      "abc DLL R\xFC"
      "ckgabewert ##";
  return SysAllocStringByteLen(answer, sizeof answer - 1);
}
