#include <rueckgabe.h>
#include <string.h>

int main(void) {
  static const char want[] =
      "abc DLL R\xFC"
      "ckgabewert ###";
  BSTR result = test("abc");
  int same =
      result != NULL && SysStringByteLen(result) == sizeof want - 1 && memcmp(result, want, sizeof want - 1) == 0;
  SysFreeString(result);
  return same ? 0 : 1;
}
