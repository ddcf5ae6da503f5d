/*
 * Exits with 0 only when test("abc") returns exactly the expected bytes.
 */
#include <rueckgabe.h>
#include <string.h>

#include "abc_result.h"

int main(void) {
  static const char want[] = RUECKGABE_ABC_RESULT;
  BSTR result = test("abc");
  /* The length is checked first, so memcmp stays inside the result. */
  int same =
      result != NULL && SysStringByteLen(result) == sizeof want - 1 && memcmp(result, want, sizeof want - 1) == 0;
  SysFreeString(result);
  return same ? 0 : 1;
}
