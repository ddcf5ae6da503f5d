/* The stand-in caller of tests/support/output_standin.c for the MSVC-mode
 * builds, which have no C runtime: it writes what examples/msvc/hello_msvc.c
 * writes, with what goes wrong around a test under Wine chosen when it is
 * compiled (STANDIN_MODE): 1, Wine's crash message on stderr first; 2, the
 * right bytes on stderr alone; 3, the right bytes, then a write to an address
 * no process owns. */
#include <windows.h>

#include <oleauto.h>

#include <rueckgabe.h>

static void put(HANDLE out, const char* bytes, DWORD size) {
  DWORD written = 0;
  WriteFile(out, bytes, size, &written, NULL);
}

void __stdcall start(void) {
  static const char crash[] =
      "wine: Unhandled page fault on read access to 0000000000000008 at address "
      "000000031CAA2391 (thread 00d0), starting debugger...\n";
  HANDLE out = GetStdHandle(STANDIN_MODE == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (STANDIN_MODE == 1) {
    put(GetStdHandle(STD_ERROR_HANDLE), crash, sizeof crash - 1);
  }
  BSTR result = test("abc");
  if (result == NULL) {
    ExitProcess(1);
  }
  put(out, (const char*)result, SysStringByteLen(result));
  put(out, "\n", 1);
  SysFreeString(result);
  if (STANDIN_MODE == 3) {
    /* The top page, the system's on every architecture; a volatile pointer,
       so that the compiler cannot drop the write. */
    int* volatile nowhere = (int*)(~(ULONG_PTR)0xFFF);
    *nowhere = 1;
  }
  ExitProcess(0);
}
