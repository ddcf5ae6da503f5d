/*
 * The demo's caller for MSVC-mode builds, which have no C runtime here (the
 * only one for ARM64): as demo_caller.c, it reads the bytes of the file named
 * on its command line as the text, finds test in rueckgabe.dll by name at
 * run time, as a Declare in VBA would, and writes the returned bytes,
 * unchanged, to standard output. Texts up to 1 MiB.
 */
#include <windows.h>

#include <oleauto.h>

typedef BSTR(WINAPI* test_fn)(const char* text);

enum { kMaxText = 1 << 20 };

static void say(const char* text) {
  DWORD size = 0;
  DWORD written = 0;
  while (text[size] != '\0') {
    ++size;
  }
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, size, &written, NULL);
}

/* The command line's first argument after the program's name, unquoted. */
static char* first_argument(char* line) {
  char* at = line;
  if (*at == '"') {
    ++at;
    while (*at != '\0' && *at != '"') {
      ++at;
    }
    if (*at == '"') {
      ++at;
    }
  } else {
    while (*at != '\0' && *at != ' ' && *at != '\t') {
      ++at;
    }
  }
  while (*at == ' ' || *at == '\t') {
    ++at;
  }
  if (*at == '"') {
    char* end = ++at;
    while (*end != '\0' && *end != '"') {
      ++end;
    }
    *end = '\0';
  }
  return at;
}

void __stdcall start(void) {
  char* path = first_argument(GetCommandLineA());
  if (*path == '\0') {
    say("usage: demo_caller_msvc FILE\n");
    ExitProcess(2);
  }
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  char* text = VirtualAlloc(NULL, kMaxText + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  DWORD size = 0;
  DWORD got = 0;
  while (file != INVALID_HANDLE_VALUE && text != NULL && size < kMaxText &&
         ReadFile(file, text + size, kMaxText - size, &got, NULL) && got > 0) {
    size += got;
  }
  if (file == INVALID_HANDLE_VALUE || text == NULL) {
    say("demo_caller_msvc: cannot read the file\n");
    ExitProcess(2);
  }
  CloseHandle(file);
  text[size] = '\0';

  HMODULE library = LoadLibraryA("rueckgabe.dll");
  test_fn test = library == NULL ? NULL : (test_fn)(void*)GetProcAddress(library, "test");
  if (test == NULL) {
    say("demo_caller_msvc: cannot load rueckgabe.dll\n");
    ExitProcess(1);
  }
  BSTR result = test(text);
  if (result == NULL) {
    say("demo_caller_msvc: storage ran out\n");
    ExitProcess(1);
  }
  UINT bytes = SysStringByteLen(result);
  DWORD written = 0;
  BOOL whole = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), result, bytes, &written, NULL) && written == bytes;
  SysFreeString(result);
  FreeLibrary(library);
  ExitProcess(whole ? 0 : 1);
}
