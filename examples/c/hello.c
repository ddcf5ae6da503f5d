/* Links against the import library and calls test like any other function. */
#include <rueckgabe.h>
#include <stdio.h>

int main(int argc, char** argv) {
  const char* text = argc > 1 ? argv[1] : "abc";
  BSTR result = test(text);
  if (result == NULL) {
    fputs("storage ran out\n", stderr);
    return 1;
  }
  /* The result is bytes: take SysStringByteLen of them, not a C string. */
  fwrite(result, 1, SysStringByteLen(result), stdout);
  printf("\n%u bytes\n", SysStringByteLen(result));
  SysFreeString(result);
  return 0;
}
