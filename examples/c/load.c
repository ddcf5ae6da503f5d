/* Finds test at run time, as VBA's Declare does: no header, no import
 * library. Windows looks for the DLL in the program's own folder first. */
#include <windows.h>

#include <oleauto.h>
#include <stdio.h>

typedef BSTR(WINAPI* test_fn)(const char* text);

int main(void) {
  HMODULE dll = LoadLibraryW(L"rueckgabe.dll");
  if (dll == NULL) {
    /* 126: no such file; 193: a DLL of another architecture than this program. */
    fprintf(stderr, "cannot load rueckgabe.dll (error %lu)\n", GetLastError());
    return 1;
  }
  test_fn test = (test_fn)(void*)GetProcAddress(dll, "test");
  if (test == NULL) {
    fprintf(stderr, "rueckgabe.dll has no function test (error %lu)\n", GetLastError());
    FreeLibrary(dll);
    return 1;
  }
  BSTR result = test("abc");
  if (result == NULL) {
    fputs("storage ran out\n", stderr);
    FreeLibrary(dll);
    return 1;
  }
  fwrite(result, 1, SysStringByteLen(result), stdout);
  printf("\n%u bytes\n", SysStringByteLen(result));
  SysFreeString(result);
  FreeLibrary(dll);
  return 0;
}
