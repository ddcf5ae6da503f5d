/*
 * The demo's Windows caller: reads the bytes of a file as the text, calls
 * test from rueckgabe.dll as a Declare in VBA would (found by name at run
 * time), and writes the returned bytes, unchanged, to standard output.
 */
#include <windows.h>

#include <oleauto.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

typedef BSTR(WINAPI* test_fn)(const char* text);

static char* read_text(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) {
    return NULL;
  }
  size_t size = 0;
  size_t capacity = 4096;
  char* text = malloc(capacity + 1);
  size_t got = 0;
  while (text != NULL && (got = fread(text + size, 1, capacity - size, file)) > 0) {
    size += got;
    if (size == capacity) {
      capacity *= 2;
      char* grown = realloc(text, capacity + 1);
      if (grown == NULL) {
        free(text);
      }
      text = grown;
    }
  }
  fclose(file);
  if (text != NULL) {
    text[size] = '\0';
  }
  return text;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: demo_caller FILE\n", stderr);
    return 2;
  }
  char* text = read_text(argv[1]);
  if (text == NULL) {
    fprintf(stderr, "demo_caller: cannot read %s\n", argv[1]);
    return 2;
  }
  HMODULE library = LoadLibraryW(L"rueckgabe.dll");
  test_fn test = library == NULL ? NULL : (test_fn)(void*)GetProcAddress(library, "test");
  if (test == NULL) {
    fprintf(stderr, "demo_caller: cannot load rueckgabe.dll (error %lu)\n", GetLastError());
    free(text);
    return 1;
  }

  BSTR result = test(text);
  free(text);
  if (result == NULL) {
    fputs("demo_caller: storage ran out\n", stderr);
    return 1;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  fwrite(result, 1, SysStringByteLen(result), stdout);
  fflush(stdout);
  SysFreeString(result);
  FreeLibrary(library);
  return 0;
}
