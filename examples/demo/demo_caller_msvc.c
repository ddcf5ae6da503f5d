/*
 * The demo's caller for MSVC-mode builds, which have no C runtime here (the
 * only one for ARM64): as demo_caller.c, it reads the bytes of the file named
 * on its command line as the text, finds test in rueckgabe.dll by name at
 * run time, as a Declare in VBA would, and writes the returned bytes,
 * unchanged, to standard output. With --as-vba it does what the VBA
 * module's Rueckgabewert does in the system's code page (as_vba below).
 * Texts up to 1 MiB.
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

/* The argument at *line, unquoted and ended with a zero; *line moves past
 * it. */
static char* take_argument(char** line) {
  char* at = *line;
  while (*at == ' ' || *at == '\t') {
    ++at;
  }
  char* first = at;
  if (*at == '"') {
    first = ++at;
    while (*at != '\0' && *at != '"') {
      ++at;
    }
  } else {
    while (*at != '\0' && *at != ' ' && *at != '\t') {
      ++at;
    }
  }
  if (*at != '\0') {
    *at++ = '\0';
  }
  *line = at;
  return first;
}

static int same_text(const char* one, const char* other) {
  while (*one != '\0' && *one == *other) {
    ++one;
    ++other;
  }
  return *one == *other;
}

static void* room(SIZE_T size) { return VirtualAlloc(NULL, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

static BOOL write_all(const void* bytes, DWORD size) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size, &written, NULL) && written == size;
}

/* What the VBA module's Rueckgabewert does on this system: the text (UTF-8
 * in the file) in the system's ANSI code page, converted as VBA converts a
 * String for a Declare; the result's bytes of that text decoded with the
 * same code page, the tag and the run as Windows-1252. Writes ACP, CHARS
 * and BYTES as three 32-bit little-endian numbers, the decoded result as
 * UTF-8 (CHARS bytes), then the DLL's BYTES bytes as they came. */
static BOOL as_vba(test_fn test, const char* text, int size) {
  WCHAR* wide = room((SIZE_T)(kMaxText + 1) * sizeof(WCHAR));
  char* ansi = room((SIZE_T)kMaxText * 3 + 1);
  if (wide == NULL || ansi == NULL) {
    return FALSE;
  }
  int length = size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, text, size, wide, kMaxText);
  int sent = length == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, wide, length, ansi, kMaxText * 3, NULL, NULL);
  ansi[sent] = '\0';
  int text_bytes = 0;
  while (text_bytes < sent && ansi[text_bytes] != '\0') {
    ++text_bytes;
  }
  BSTR result = test(ansi);
  if (result == NULL) {
    say("demo_caller_msvc: storage ran out\n");
    return FALSE;
  }
  const char* bytes = (const char*)result;
  int count = (int)SysStringByteLen(result);
  WCHAR* shown = room((SIZE_T)(count + 1) * sizeof(WCHAR));
  char* utf8 = room((SIZE_T)count * 3 + 1);
  int part = shown == NULL || text_bytes == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, bytes, text_bytes, shown, count);
  int rest = shown == NULL
                 ? 0
                 : MultiByteToWideChar(1252, 0, bytes + text_bytes, count - text_bytes, shown + part, count - part);
  int chars =
      utf8 == NULL || rest == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, shown, part + rest, utf8, count * 3, NULL, NULL);
  DWORD header[3] = {GetACP(), (DWORD)chars, (DWORD)count};
  BOOL whole =
      chars > 0 && write_all(header, sizeof header) && write_all(utf8, (DWORD)chars) && write_all(bytes, (DWORD)count);
  SysFreeString(result);
  return whole;
}

void __stdcall start(void) {
  char* line = GetCommandLineA();
  take_argument(&line);
  char* path = take_argument(&line);
  int vba = same_text(path, "--as-vba");
  if (vba) {
    path = take_argument(&line);
  }
  if (*path == '\0') {
    say("usage: demo_caller_msvc [--as-vba] FILE\n");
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
  if (vba) {
    ExitProcess(as_vba(test, text, (int)size) ? 0 : 1);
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
