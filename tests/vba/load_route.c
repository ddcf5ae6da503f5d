/*
 * LoadRueckgabe's route in 64-bit Office, modelled in C: with tryArm64, ask
 * IsWow64Process2 for the native machine (looked up at run time: a Windows
 * without it is VBA's error 453, taken as no ARM machine); on an ARM64 one
 * (0xAA64) load FOLDER\arm64\rueckgabe.dll, and when that fails, or without
 * tryArm64, FOLDER\x64\rueckgabe.dll. Then SayWhoServes: when the module
 * found by the Declares' name, rueckgabe.dll, is not the one just loaded,
 * the file of the one that serves. Then test("abc") through the export the
 * module's Declare names, in the module found by that name, its bytes
 * checked. tests/vba/check_module holds the module to the same route.
 * The folder and the flag come from the environment, RUECKGABE_KIT (ASCII)
 * and RUECKGABE_TRY_ARM64 (1 or unset): no C runtime parses arguments here.
 * RUECKGABE_PRELOAD names a rueckgabe.dll loaded before, as another
 * workbook's would be.
 * Prints "machine M, took F[, another rueckgabe.dll serves: PATH],
 * test("abc") exact|not the result|failed", a check of the suite's harness
 * that the result is exact, and the harness's closing line and exit code.
 */
#include <windows.h>

#include <oleauto.h>
#include <string.h>

#include "contract.h"
#include "harness.h"

typedef BSTR(WINAPI* test_fn)(const char* text);
typedef BOOL(WINAPI* machine_fn)(HANDLE process, USHORT* process_machine, USHORT* native_machine);

/* FOLDER\SUB\rueckgabe.dll as UTF-16, into path (room for MAX_PATH). */
static int kit_path(WCHAR* path, const char* folder, const char* sub) {
  char narrow[MAX_PATH];
  int at = 0;
  for (const char* part = folder; *part != '\0' && at < MAX_PATH - 40; ++part) {
    narrow[at++] = *part;
  }
  if (at > 0 && narrow[at - 1] == '\\') {
    --at;
  }
  narrow[at++] = '\\';
  for (const char* part = sub; *part != '\0'; ++part) {
    narrow[at++] = *part;
  }
  for (const char* part = "\\rueckgabe.dll"; *part != '\0'; ++part) {
    narrow[at++] = *part;
  }
  int length = MultiByteToWideChar(CP_ACP, 0, narrow, at, path, MAX_PATH - 1);
  if (length <= 0) {
    return 0;
  }
  path[length] = 0;
  return 1;
}

static unsigned route(void) {
  static const char kExpected[] = "abc" RUECKGABE_TAG "###";
  char folder[MAX_PATH];
  char flag[4];
  DWORD size = GetEnvironmentVariableA("RUECKGABE_KIT", folder, sizeof folder);
  if (size == 0 || size >= sizeof folder) {
    trace("load_route: RUECKGABE_KIT names no folder");
    return 2;
  }
  int try_arm64 = GetEnvironmentVariableA("RUECKGABE_TRY_ARM64", flag, sizeof flag) == 1 && flag[0] == '1';
  USHORT process_machine = 0;
  USHORT native_machine = 0;
  machine_fn machine = (machine_fn)(void (*)(void))GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process2");
  if (machine == NULL || !machine(GetCurrentProcess(), &process_machine, &native_machine)) {
    native_machine = 0;
  }
  char preload[MAX_PATH];
  size = GetEnvironmentVariableA("RUECKGABE_PRELOAD", preload, sizeof preload);
  if (size > 0 && size < sizeof preload && LoadLibraryA(preload) == NULL) {
    trace("load_route: cannot load RUECKGABE_PRELOAD");
    return 2;
  }
  WCHAR path[MAX_PATH];
  HMODULE dll = NULL;
  const char* took = "arm64";
  if (try_arm64 && native_machine == 0xAA64 && kit_path(path, folder, "arm64")) {
    dll = LoadLibraryW(path);
  }
  if (dll == NULL) {
    took = "x64";
    if (kit_path(path, folder, "x64")) {
      dll = LoadLibraryW(path);
    }
  }
  static const char kHex[] = "0123456789abcdef";
  char machine_text[] = "....";
  for (int digit = 0; digit < 4; ++digit) {
    machine_text[digit] = kHex[(native_machine >> (12 - 4 * digit)) & 15];
  }
  char serves[4 * MAX_PATH + 40] = "";
  HMODULE serving = GetModuleHandleW(L"rueckgabe.dll");
  if (dll != NULL && serving != GetModuleHandleW(path)) {
    WCHAR file[MAX_PATH];
    char narrow[4 * MAX_PATH];
    DWORD length = GetModuleFileNameW(serving, file, MAX_PATH);
    int bytes = length == 0 || length >= MAX_PATH
                    ? 0
                    : WideCharToMultiByte(CP_ACP, 0, file, (int)length, narrow, sizeof narrow - 1, NULL, NULL);
    narrow[bytes > 0 ? bytes : 0] = '\0';
    strcpy(serves, ", another rueckgabe.dll serves: ");
    strcat(serves, narrow);
  }
  test_fn test = dll == NULL ? NULL : (test_fn)(void (*)(void))GetProcAddress(serving, "test");
  BSTR result = test == NULL ? NULL : test("abc");
  const char* verdict = "failed";
  int exact = 0;
  if (result != NULL) {
    UINT bytes = SysStringByteLen(result);
    exact = bytes == sizeof kExpected - 1 && memcmp(result, kExpected, bytes) == 0;
    verdict = exact ? "exact" : "not the result";
    SysFreeString(result);
  }
  trace("machine %s, took %s%s, test(\"abc\") %s", machine_text, took, serves, verdict);
  ok(exact, "test(\"abc\") through the route is not the result");
  return finish();
}

/* No C runtime: the process starts here. */
RUECKGABE_REALIGN void start(void) { ExitProcess(route()); }
