/* A caller for the test of tests/support/expect_output: it calls the DLL as
   examples/c/hello.c does and prints what that prints, with what goes wrong
   around a test under Wine added by the word given:
     noise   Wine's crash message on stderr first, as a Wine system process
             once wrote it into a test that started the session
     stderr  the right bytes, but on stderr alone
     fault   the right bytes, then a write to an address no process owns */
#include <rueckgabe.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "noise") == 0) {
    fputs(
        "wine: Unhandled page fault on read access to 0000000000000008 at address 000000031CAA2391 "
        "(thread 00d0), starting debugger...\n",
        stderr);
    fflush(stderr);
  }
  BSTR result = test("abc");
  if (result == NULL) {
    fputs("storage ran out\n", stderr);
    return 1;
  }
  FILE* out = strcmp(mode, "stderr") == 0 ? stderr : stdout;
  fwrite(result, 1, SysStringByteLen(result), out);
  fprintf(out, "\n%u bytes\n", SysStringByteLen(result));
  SysFreeString(result);
  fflush(out);
  if (strcmp(mode, "fault") == 0) {
    /* The top page, the system's on every architecture. Not page zero:
       Wine may map it for 32-bit programs, and a null write then succeeds.
       A volatile pointer, so that the compiler cannot drop the write. */
    int* volatile nowhere = (int*)(UINTPTR_MAX & ~(uintptr_t)0xFFF);
    *nowhere = 1;
  }
  return 0;
}
