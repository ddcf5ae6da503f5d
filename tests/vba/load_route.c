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
 * test("abc") exact|not the result|failed"; exit code 0 only when the
 * result is exact.
 */
#include <windows.h>

#include <oleauto.h>

#include "contract.h"

typedef BSTR(WINAPI* test_fn)(const char* text);
typedef BOOL(WINAPI* machine_fn)(HANDLE process, USHORT* process_machine, USHORT* native_machine);

static void say(const char* text) {
  DWORD size = 0;
  DWORD written = 0;
  while (text[size] != '\0') {
    ++size;
  }
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, size, &written, NULL);
}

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

static int route(void) {
  static const char kExpected[] = "abc" RUECKGABE_TAG "###";
  char folder[MAX_PATH];
  char flag[4];
  DWORD size = GetEnvironmentVariableA("RUECKGABE_KIT", folder, sizeof folder);
  if (size == 0 || size >= sizeof folder) {
    say("load_route: RUECKGABE_KIT names no folder\n");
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
    say("load_route: cannot load RUECKGABE_PRELOAD\n");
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
  char line[] = "machine ....";
  for (int digit = 0; digit < 4; ++digit) {
    line[8 + digit] = kHex[(native_machine >> (12 - 4 * digit)) & 15];
  }
  say(line);
  say(", took ");
  say(took);
  HMODULE serving = GetModuleHandleW(L"rueckgabe.dll");
  if (dll != NULL && serving != GetModuleHandleW(path)) {
    WCHAR file[MAX_PATH];
    char narrow[4 * MAX_PATH];
    DWORD length = GetModuleFileNameW(serving, file, MAX_PATH);
    int bytes = length == 0 || length >= MAX_PATH
                    ? 0
                    : WideCharToMultiByte(CP_ACP, 0, file, (int)length, narrow, sizeof narrow - 1, NULL, NULL);
    narrow[bytes > 0 ? bytes : 0] = '\0';
    say(", another rueckgabe.dll serves: ");
    say(narrow);
  }
  test_fn test = dll == NULL ? NULL : (test_fn)(void (*)(void))GetProcAddress(serving, "test");
  BSTR result = test == NULL ? NULL : test("abc");
  if (result == NULL) {
    say(", test(\"abc\") failed\n");
    return 1;
  }
  UINT bytes = SysStringByteLen(result);
  int exact = bytes == sizeof kExpected - 1;
  for (UINT i = 0; exact && i < bytes; ++i) {
    exact = ((const char*)result)[i] == kExpected[i];
  }
  SysFreeString(result);
  say(exact ? ", test(\"abc\") exact\n" : ", test(\"abc\") not the result\n");
  return exact ? 0 : 1;
}

#if defined(_MSC_VER)
/* MSVC-mode builds have no C runtime here: the process starts here. */
void __stdcall start(void) { ExitProcess((UINT)route()); }
#else
int main(void) { return route(); }
#endif
