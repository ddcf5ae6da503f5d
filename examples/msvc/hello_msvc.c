/* A C caller built the MSVC way (cl or clang-cl, then link or lld-link)
 * against rueckgabe.lib, with no C runtime: it writes what test("abc")
 * returned and a newline to standard output, and exits with 0 when all of it
 * was written. */
#include <windows.h>

#include <oleauto.h>

#include <rueckgabe.h>

void __stdcall start(void) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  BSTR result = test("abc");
  UINT size = result != NULL ? SysStringByteLen(result) : 0;
  DWORD written = 0;
  DWORD ended = 0;
  BOOL whole = result != NULL && WriteFile(out, result, size, &written, NULL) && written == size &&
               WriteFile(out, "\n", 1, &ended, NULL) && ended == 1;
  SysFreeString(result);
  ExitProcess(whole ? 0 : 1);
}
