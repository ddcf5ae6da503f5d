/*
 * Loads the VBA kit's DLL as the module's LoadRueckgabe does: the folder the
 * user names, a trailing backslash dropped, and the module's own path for
 * this process's bitness after it (given here as read from the module),
 * handed whole to LoadLibraryW. Then calls test("abc") through the export
 * the module's Declare names and checks the bytes that come back.
 * usage: load_kit FOLDER SUFFIX
 * Prints what it loaded and got, as checks of the suite's harness
 * (tests/shell/harness.h), its closing line and exit code after them.
 */
#include <windows.h>

#include <oleauto.h>
#include <string.h>
#include <wchar.h>

#include "contract.h"
#include "harness.h"

typedef BSTR(WINAPI* test_fn)(const char* text);

int wmain(int argc, wchar_t** argv) {
  static const char kExpected[] = "abc" RUECKGABE_TAG "###";
  if (argc != 3) {
    trace("usage: load_kit FOLDER SUFFIX");
    return 2;
  }
  wchar_t path[MAX_PATH * 4];
  size_t folder = wcslen(argv[1]);
  if (folder > 0 && argv[1][folder - 1] == L'\\') {
    --folder;
  }
  if (folder + wcslen(argv[2]) + 1 > sizeof path / sizeof path[0]) {
    trace("load_kit: the path is too long");
    return 2;
  }
  wmemcpy(path, argv[1], folder);
  wcscpy(path + folder, argv[2]);
  HMODULE dll = LoadLibraryW(path);
  const unsigned error = (unsigned)GetLastError();
  char shown[sizeof path];
  int shown_size = WideCharToMultiByte(CP_ACP, 0, path, -1, shown, (int)sizeof shown, NULL, NULL);
  if (shown_size <= 0) {
    strcpy(shown, "(the path)");
  }
  if (!ok(dll != NULL, "load_kit: LoadLibraryW(%s) failed: Windows error %u", shown, error)) {
    return (int)finish();
  }
  test_fn test = (test_fn)(void*)GetProcAddress(dll, "test");
  BSTR result = test == NULL ? NULL : test("abc");
  if (!ok(result != NULL, "load_kit: %s has no test, or it gave no result", shown)) {
    return (int)finish();
  }
  UINT size = SysStringByteLen(result);
  int exact = size == sizeof kExpected - 1 && memcmp(result, kExpected, size) == 0;
  trace("load_kit: %s loaded, test(\"abc\") gave %u bytes%s", shown, size, exact ? ", exact" : ", not the result");
  ok(exact, "load_kit: test(\"abc\") through %s is not the result", shown);
  SysFreeString(result);
  return (int)finish();
}
