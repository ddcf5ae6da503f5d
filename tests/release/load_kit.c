/*
 * Loads the VBA kit's DLL as the module's LoadRueckgabe does: the folder the
 * user names, a trailing backslash dropped, and the module's own path for
 * this process's bitness after it (given here as read from the module),
 * handed whole to LoadLibraryW. Then calls test("abc") through the export
 * the module's Declare names and checks the bytes that come back.
 * usage: load_kit FOLDER SUFFIX
 * Prints what it loaded and got; exit code 0 only when the result is exact.
 */
#include <windows.h>

#include <oleauto.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "contract.h"

typedef BSTR(WINAPI* test_fn)(const char* text);

int wmain(int argc, wchar_t** argv) {
  static const char kExpected[] = "abc" RUECKGABE_TAG "###";
  if (argc != 3) {
    fputs("usage: load_kit FOLDER SUFFIX\n", stderr);
    return 2;
  }
  wchar_t path[MAX_PATH * 4];
  size_t folder = wcslen(argv[1]);
  if (folder > 0 && argv[1][folder - 1] == L'\\') {
    --folder;
  }
  if (folder + wcslen(argv[2]) + 1 > sizeof path / sizeof path[0]) {
    fputs("load_kit: the path is too long\n", stderr);
    return 2;
  }
  wmemcpy(path, argv[1], folder);
  wcscpy(path + folder, argv[2]);
  HMODULE dll = LoadLibraryW(path);
  if (dll == NULL) {
    printf("load_kit: LoadLibraryW(%ls) failed: Windows error %lu\n", path, GetLastError());
    return 1;
  }
  test_fn test = (test_fn)(void*)GetProcAddress(dll, "test");
  BSTR result = test == NULL ? NULL : test("abc");
  if (result == NULL) {
    printf("load_kit: %ls has no test, or it gave no result\n", path);
    return 1;
  }
  UINT size = SysStringByteLen(result);
  int exact = size == sizeof kExpected - 1 && memcmp(result, kExpected, size) == 0;
  printf("load_kit: %ls loaded, test(\"abc\") gave %u bytes%s\n", path, size, exact ? ", exact" : ", not the result");
  SysFreeString(result);
  return exact ? 0 : 1;
}
