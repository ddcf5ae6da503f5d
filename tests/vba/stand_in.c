/* A rueckgabe.dll for the module's runs, with test answering as
 * RUECKGABE_STAND_IN says: unset, null (no storage for the result);
 * "wrong", the 7 bytes "wrong\x05!"; "empty", an empty BSTR. */
#include <windows.h>

#include <oleauto.h>

__declspec(dllexport) BSTR WINAPI test(const char* text) {
  char mode[16];
  DWORD size = GetEnvironmentVariableA("RUECKGABE_STAND_IN", mode, sizeof mode);
  (void)text;
  if (size == 5 && mode[0] == 'w') {
    return SysAllocStringByteLen("wrong\x05!", 7);
  }
  if (size == 5 && mode[0] == 'e') {
    return SysAllocStringByteLen("", 0);
  }
  return NULL;
}

#if defined(_MSC_VER)
/* No C runtime: the DLL's own entry point. */
BOOL WINAPI stand_in_entry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
#endif
