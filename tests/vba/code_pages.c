/*
 * Calls rueckgabe.dll's test the ways the VBA module does, with what the
 * VBA runtime and Windows do around it reproduced:
 * - the module's Rueckgabewert: the text up to its first zero in the
 *   system's ANSI code page (WideCharToMultiByte with CP_ACP and no flags,
 *   which is how VBA converts a String for a Declare), the bytes route, the
 *   result's first bytes (as many as the text had) decoded with CP_ACP and
 *   the rest (the tag and the run) with 1252, no flags either way;
 * - the bytes route (RueckgabewertBytes): the bytes and a zero after them in
 *   a buffer of their own, the pointer to the result's bytes read with
 *   SysStringByteLen, the bytes copied out, the BSTR freed;
 * - the Windows-1252 route (Rueckgabewert1252): the bytes route between
 *   conversions with code page 1252;
 * - RueckgabeDemo's verdict: the bytes route's result of "abc" shown in
 *   ASCII (bytes outside 32 to 126 as <hex>), compared with that of the
 *   right result, with its size and the file of the rueckgabe.dll found by
 *   the Declares' name, which must be the one beside this program;
 * - VBA's own String Declare (ByVal String in, String out), which the
 *   module does not use: the result's bytes, tag and all, decoded with
 *   CP_ACP. Its cases show what that would give each code page.
 * Assumptions: no flags means best fit ("ä" becomes "a" with 1251) and the
 * code page's default character ("?") for the rest on the way in, and
 * U+FFFD (65001) or the code page's own choice (U+30FB for 932's lone lead
 * byte) for bytes that are no character on the way out, as Wine's tables,
 * made from Windows' own, give them. Rueckgabewert's results compare as
 * characters, the user's text part, the tag and the run each exact.
 *
 * usage: vba_code_pages CODE_PAGE
 * CODE_PAGE is the ANSI code page the locale gives the process (1252, 1251,
 * 932 or 65001): a system with another one fails. A line per case on
 * standard output, characters outside ASCII as <hex>, each a check of the
 * suite's harness, then its closing line and exit code.
 */
#include <windows.h>

#include <oleauto.h>
#include <string.h>
#include <wchar.h>

#include "contract.h"
#include "harness.h"

typedef BSTR(WINAPI* test_fn)(const char* text);

/* Room for every text here and its result: 255 bytes give 528. */
enum { kRoom = 1024 };

typedef struct {
  unsigned char text[kRoom];
  unsigned char buffer[kRoom + 1];
  unsigned char result[kRoom];
  unsigned char expected[kRoom];
  WCHAR wide[kRoom];
  WCHAR wide_expected[kRoom];
  WCHAR shown[4 * kRoom];
  char line[8 * kRoom];
} scratch;

/* The code pages the cases know, in the order of their columns. */
static const UINT kCodePages[] = {1252, 1251, 932, 65001};
enum { kCodePageCount = sizeof kCodePages / sizeof kCodePages[0] };

typedef struct {
  HANDLE out;
  test_fn test;
  UINT code_page;
  int column;
  scratch* room;
} run;

static const unsigned char kTag[] = RUECKGABE_TAG;
enum { kTagSize = RUECKGABE_TAG_SIZE };

/* A text through VBA's own String Declare, and for each code page the text
 * part it gives back and the bytes the run counts: on the way in a
 * character the code page lacks becomes a similar one or "?"; on the way
 * out the whole result is read with the code page, the tag as that code
 * page reads its bytes (its 0xFC is "ü" with 1252, the soft sign U+044C
 * with 1251, with 932 a lead byte whose pair with the "c" after it is no
 * character, U+30FB in its place, and with 65001 a byte that starts no
 * UTF-8 sequence, U+FFFD). */
typedef struct {
  const WCHAR* text;
  const WCHAR* part[kCodePageCount];
  int bytes[kCodePageCount];
} string_case;

static const string_case kStringCases[] = {
    {L"abc", {L"abc", L"abc", L"abc", L"abc"}, {3, 3, 3, 3}},
    {L"", {L"", L"", L"", L""}, {0, 0, 0, 0}},
    {L"\u00E4\u00F6\u00FC", {L"\u00E4\u00F6\u00FC", L"aou", L"aou", L"\u00E4\u00F6\u00FC"}, {3, 3, 3, 6}},
    {L"\u041F\u0440\u0438\u0432\u0435\u0442",
     {L"??????", L"\u041F\u0440\u0438\u0432\u0435\u0442", L"\u041F\u0440\u0438\u0432\u0435\u0442",
      L"\u041F\u0440\u0438\u0432\u0435\u0442"},
     {6, 6, 12, 12}},
    {L"\u65E5\u672C", {L"??", L"??", L"\u65E5\u672C", L"\u65E5\u672C"}, {2, 2, 4, 6}},
};

/* A text through the module's Rueckgabewert, and for each code page the
 * text part it gives back and the bytes the run counts: the text as that
 * code page holds it, then the tag and the run, exact on every one. */
typedef struct {
  const WCHAR* text;
  const WCHAR* part[kCodePageCount];
  int bytes[kCodePageCount];
} value_case;

static const value_case kValueCases[] = {
    {L"abc", {L"abc", L"abc", L"abc", L"abc"}, {3, 3, 3, 3}},
    {L"", {L"", L"", L"", L""}, {0, 0, 0, 0}},
    {L"\u041F\u0440\u0438",
     {L"???", L"\u041F\u0440\u0438", L"\u041F\u0440\u0438", L"\u041F\u0440\u0438"},
     {3, 3, 6, 6}},
    {L"\u65E5\u672C", {L"??", L"??", L"\u65E5\u672C", L"\u65E5\u672C"}, {2, 2, 4, 6}},
    {L"Gr\u00FC\u00DFe", {L"Gr\u00FC\u00DFe", L"Gru?e", L"Gruse", L"Gr\u00FC\u00DFe"}, {5, 5, 5, 7}},
    {L" DLL R\u00FCckgabewert ",
     {L" DLL R\u00FCckgabewert ", L" DLL Ruckgabewert ", L" DLL Ruckgabewert ", L" DLL R\u00FCckgabewert "},
     {18, 18, 18, 19}},
    {L"\u20AC", {L"\u20AC", L"\u20AC", L"?", L"\u20AC"}, {1, 1, 1, 3}},
};

/* A text through the Windows-1252 route, and what it gives on every system:
 * the text part, then the tag and the run as Windows-1252. */
typedef struct {
  const WCHAR* text;
  const WCHAR* part;
  int bytes;
} fixed_case;

static const fixed_case kFixedCases[] = {
    {L"abc", L"abc", 3},
    {L"", L"", 0},
    {L"\u00E4\u00F6\u00FC", L"\u00E4\u00F6\u00FC", 3},
    {L"\u20AC", L"\u20AC", 1},
    {L"\u041F\u0440\u0438\u0432\u0435\u0442", L"??????", 6},
};

/* Bytes through the bytes route; what it gives follows from the bytes. A
 * case without bytes is the bytes 1, 2, ... up to its size. */
typedef struct {
  const char* name;
  const char* bytes;
  int size;
} bytes_case;

static const bytes_case kBytesCases[] = {
    {"abc", "abc", 3},
    {"no bytes", "", 0},
    {"every byte from 01 to FF", NULL, 255},
    {"a zero inside", "ab\0cd", 5},
    {"the tag itself", RUECKGABE_TAG, RUECKGABE_TAG_SIZE},
    {"Cyrillic in 1251", "\xCF\xF0\xE8\xE2\xE5\xF2", 6},
    {"Japanese in 932", "\x93\xFA\x96\x7B", 4},
};

static int wide_length(const WCHAR* text) { return (int)wcslen(text); }

static void write_text(const run* at, const char* text) {
  DWORD written = 0;
  WriteFile(at->out, text, (DWORD)strlen(text), &written, NULL);
}

/* Appends to the line at *end: text, or a number, or a character. */
static void put_text(char** end, const char* text) {
  while (*text != '\0') {
    *(*end)++ = *text++;
  }
}

static void put_number(char** end, unsigned value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) {
    *(*end)++ = digits[--count];
  }
}

static void put_hex(char** end, unsigned value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  *(*end)++ = '<';
  while (digits > 0) {
    --digits;
    *(*end)++ = kHex[(value >> (4 * digits)) & 0xF];
  }
  *(*end)++ = '>';
}

static void put_wide(char** end, const WCHAR* text, int length) {
  *(*end)++ = '"';
  for (int i = 0; i < length; ++i) {
    if (text[i] >= 0x20 && text[i] < 0x7F) {
      *(*end)++ = (char)text[i];
    } else {
      put_hex(end, text[i], 4);
    }
  }
  *(*end)++ = '"';
}

static void put_bytes(char** end, const unsigned char* bytes, int size) {
  *(*end)++ = '"';
  for (int i = 0; i < size; ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
      *(*end)++ = (char)bytes[i];
    } else {
      put_hex(end, bytes[i], 2);
    }
  }
  *(*end)++ = '"';
}

/* Writes a case's line, ended here, whole (longer than the harness's), and
 * checks it. */
static void tell(const run* at, char* end, int good) {
  put_text(&end, "\n");
  *end = '\0';
  write_text(at, good ? "ok: " : "FAIL: ");
  write_text(at, at->room->line);
  ok(good, "the case above");
}

/* What VBA does for Rueckgabewert. Gives the result's length in out, or -1
 * when the DLL gave none. */
static int string_route(const run* at, const WCHAR* text, WCHAR* out, int room) {
  char* ansi = (char*)at->room->buffer;
  int length = wide_length(text);
  int size = length == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, text, length, ansi, kRoom, NULL, NULL);
  ansi[size] = '\0';
  BSTR result = at->test(ansi);
  if (result == NULL) {
    return -1;
  }
  int count = MultiByteToWideChar(CP_ACP, 0, (const char*)result, (int)SysStringByteLen(result), out, room);
  SysFreeString(result);
  return count;
}

/* What RueckgabewertBytes does. Gives the result's size in out, or -1 when
 * the DLL gave none or it does not fit. */
static int bytes_route(const run* at, const unsigned char* bytes, int size, unsigned char* out, int room) {
  unsigned char* buffer = at->room->buffer;
  for (int i = 0; i < size; ++i) {
    buffer[i] = bytes[i];
  }
  buffer[size] = 0;
  BSTR result = at->test((const char*)buffer);
  if (result == NULL) {
    return -1;
  }
  UINT length = SysStringByteLen(result);
  const unsigned char* from = (const unsigned char*)result;
  int copied = length <= (UINT)room ? (int)length : -1;
  for (int i = 0; i < copied; ++i) {
    out[i] = from[i];
  }
  SysFreeString(result);
  return copied;
}

/* What Rueckgabewert1252 does. Gives the result's length in out, or -1. */
static int fixed_route(const run* at, const WCHAR* text, WCHAR* out, int room) {
  unsigned char* bytes = at->room->text;
  unsigned char* result = at->room->result;
  int length = wide_length(text);
  int size = length == 0 ? 0 : WideCharToMultiByte(1252, 0, text, length, (char*)bytes, kRoom, NULL, NULL);
  int got = bytes_route(at, bytes, size, result, kRoom);
  return got < 0 ? -1 : MultiByteToWideChar(1252, 0, (const char*)result, got, out, room);
}

/* What Rueckgabewert does. Gives the result's length in out, or -1. */
static int value_route(const run* at, const WCHAR* text, WCHAR* out, int room) {
  unsigned char* bytes = at->room->text;
  unsigned char* result = at->room->result;
  int length = wide_length(text);
  int size = length == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, text, length, (char*)bytes, kRoom, NULL, NULL);
  int got = bytes_route(at, bytes, size, result, kRoom);
  if (got < size) {
    return -1;
  }
  int part = size == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, (const char*)result, size, out, room);
  int rest = MultiByteToWideChar(1252, 0, (const char*)result + size, got - size, out + part, room - part);
  return rest == 0 ? -1 : part + rest;
}

/* The text part, the tag as read with CODE_PAGE and a "#" for each of the
 * bytes. */
static const WCHAR* expected_value(const run* at, const WCHAR* part, int bytes, UINT code_page) {
  WCHAR kWideTag[RUECKGABE_TAG_SIZE + 1];
  int tag_length = MultiByteToWideChar(code_page, 0, (const char*)kTag, kTagSize, kWideTag, RUECKGABE_TAG_SIZE);
  kWideTag[tag_length > 0 ? tag_length : 0] = 0;
  WCHAR* out = at->room->wide_expected;
  int length = 0;
  for (int i = 0; part[i] != 0; ++i) {
    out[length++] = part[i];
  }
  for (int i = 0; kWideTag[i] != 0; ++i) {
    out[length++] = kWideTag[i];
  }
  for (int i = 0; i < bytes; ++i) {
    out[length++] = L'#';
  }
  out[length] = 0;
  return out;
}

static int same_wide(const WCHAR* got, int length, const WCHAR* expected) {
  return length == wide_length(expected) && memcmp(got, expected, (size_t)length * sizeof *got) == 0;
}

static void check_text(run* at, const char* route, const WCHAR* text, const WCHAR* expected, int length) {
  const WCHAR* got = at->room->wide;
  int good = length >= 0 && same_wide(got, length, expected);
  char* end = at->room->line;
  put_text(&end, route);
  put_text(&end, " route, code page ");
  put_number(&end, at->code_page);
  put_text(&end, ": ");
  put_wide(&end, text, wide_length(text));
  put_text(&end, " gives ");
  if (length < 0) {
    put_text(&end, "no result");
  } else {
    put_wide(&end, got, length);
  }
  if (!good) {
    put_text(&end, ", expected ");
    put_wide(&end, expected, wide_length(expected));
  }
  tell(at, end, good);
}

/* The text up to the first zero byte, the tag, a "#" per byte of the text. */
static int expected_bytes(const unsigned char* bytes, int size, unsigned char* out) {
  int length = 0;
  while (length < size && bytes[length] != 0) {
    out[length] = bytes[length];
    ++length;
  }
  for (int i = 0; i < kTagSize; ++i) {
    out[length + i] = kTag[i];
  }
  for (int i = 0; i < length; ++i) {
    out[length + kTagSize + i] = '#';
  }
  return 2 * length + kTagSize;
}

static void check_bytes(run* at, const bytes_case* one) {
  unsigned char* bytes = at->room->text;
  unsigned char* got = at->room->result;
  unsigned char* expected = at->room->expected;
  for (int i = 0; i < one->size; ++i) {
    bytes[i] = one->bytes == NULL ? (unsigned char)(i + 1) : (unsigned char)one->bytes[i];
  }
  int size = bytes_route(at, bytes, one->size, got, kRoom);
  int expected_size = expected_bytes(bytes, one->size, expected);
  int good = size == expected_size && memcmp(got, expected, (size_t)size) == 0;
  char* end = at->room->line;
  put_text(&end, "bytes route, code page ");
  put_number(&end, at->code_page);
  put_text(&end, ": ");
  put_text(&end, one->name);
  put_text(&end, " (");
  put_number(&end, (unsigned)one->size);
  put_text(&end, " bytes) gives ");
  if (size < 0) {
    put_text(&end, "no result");
  } else if (good && size > 80) {
    put_number(&end, (unsigned)size);
    put_text(&end, " bytes, each as expected");
  } else {
    put_bytes(&end, got, size);
  }
  if (!good) {
    put_text(&end, ", expected ");
    put_bytes(&end, expected, expected_size);
  }
  tell(at, end, good);
}

static void add_wide(WCHAR* to, int* length, const WCHAR* text) {
  for (int i = 0; text[i] != 0; ++i) {
    to[(*length)++] = text[i];
  }
  to[*length] = 0;
}

static void add_number(WCHAR* to, int* length, unsigned value) {
  WCHAR digits[12];
  int count = 0;
  do {
    digits[count++] = (WCHAR)(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) {
    to[(*length)++] = digits[--count];
  }
  to[*length] = 0;
}

/* BYTES as RueckgabeDemo shows them, each outside ASCII as <hex>, onto TO. */
static void add_shown(WCHAR* to, int* length, const unsigned char* bytes, int size) {
  static const WCHAR kHex[] = L"0123456789ABCDEF";
  for (int i = 0; i < size; ++i) {
    if (bytes[i] >= 32 && bytes[i] < 127) {
      to[(*length)++] = bytes[i];
    } else {
      to[(*length)++] = L'<';
      to[(*length)++] = kHex[bytes[i] >> 4];
      to[(*length)++] = kHex[bytes[i] & 15];
      to[(*length)++] = L'>';
    }
  }
  to[*length] = 0;
}

/* What test("abc") gives, as RueckgabeDemo shows it. */
static void add_shown_abc(WCHAR* to, int* length) {
  add_shown(to, length, (const unsigned char*)"abc", 3);
  add_shown(to, length, kTag, kTagSize);
  for (size_t i = 0; i < rueckgabe_run_of(3); ++i) {
    add_shown(to, length, (const unsigned char*)"#", 1);
  }
}

/* What RueckgabeDemo prints after the result, into verdict. */
static void demo_verdict(const run* at, WCHAR* verdict) {
  WCHAR expected_abc[64];
  int expected_length = 0;
  add_shown_abc(expected_abc, &expected_length);
  unsigned char* result = at->room->result;
  WCHAR* shown = at->room->shown;
  WCHAR path[MAX_PATH];
  int length = 0;
  int size = bytes_route(at, (const unsigned char*)"abc", 3, result, kRoom);
  shown[0] = 0;
  add_shown(shown, &length, result, size);
  HMODULE serving = GetModuleHandleW(L"rueckgabe.dll");
  DWORD path_length = serving == NULL ? 0 : GetModuleFileNameW(serving, path, MAX_PATH);
  path[path_length < MAX_PATH ? path_length : 0] = 0;
  length = 0;
  verdict[0] = 0;
  int good = same_wide(shown, wide_length(shown), expected_abc);
  add_wide(verdict, &length,
           good ? L"RueckgabeDemo: OK, the DLL answered exactly: " : L"RueckgabeDemo: WRONG, the DLL answered ");
  add_number(verdict, &length, size < 0 ? 0 : (unsigned)size);
  add_wide(verdict, &length, L" bytes, ");
  add_wide(verdict, &length, shown);
  if (good) {
    add_wide(verdict, &length, L" (<FC> is the u-umlaut)");
  } else {
    add_wide(verdict, &length, L", not ");
    add_wide(verdict, &length, expected_abc);
  }
  add_wide(verdict, &length, L", from ");
  add_wide(verdict, &length, path);
}

/* The verdict of a right DLL beside this program. */
static void check_demo(run* at) {
  WCHAR* verdict = at->room->wide;
  WCHAR* expected = at->room->wide_expected;
  WCHAR program[MAX_PATH];
  demo_verdict(at, verdict);
  DWORD size = GetModuleFileNameW(NULL, program, MAX_PATH);
  while (size > 0 && program[size - 1] != L'\\') {
    --size;
  }
  program[size < MAX_PATH ? size : 0] = 0;
  int length = 0;
  expected[0] = 0;
  add_wide(expected, &length, L"RueckgabeDemo: OK, the DLL answered exactly: ");
  add_number(expected, &length, (unsigned)(3 + kTagSize + rueckgabe_run_of(3)));
  add_wide(expected, &length, L" bytes, ");
  add_shown_abc(expected, &length);
  add_wide(expected, &length, L" (<FC> is the u-umlaut), from ");
  add_wide(expected, &length, program);
  add_wide(expected, &length, L"rueckgabe.dll");
  int good = same_wide(verdict, wide_length(verdict), expected);
  char* end = at->room->line;
  put_text(&end, "RueckgabeDemo, code page ");
  put_number(&end, at->code_page);
  put_text(&end, ": ");
  put_wide(&end, verdict, wide_length(verdict));
  if (!good) {
    put_text(&end, ", expected ");
    put_wide(&end, expected, wide_length(expected));
  }
  tell(at, end, good);
}

/* The number that is the command line's last word, or 0. */
static UINT last_number(const char* line) {
  const char* word = line;
  for (const char* at = line; *at != '\0'; ++at) {
    if ((*at == ' ' || *at == '\t') && at[1] != ' ' && at[1] != '\t' && at[1] != '\0') {
      word = at + 1;
    }
  }
  UINT value = 0;
  for (; *word >= '0' && *word <= '9'; ++word) {
    value = value * 10 + (UINT)(*word - '0');
  }
  return *word == '\0' || *word == ' ' || *word == '\t' ? value : 0;
}

static unsigned run_cases(void) {
  run at = {GetStdHandle(STD_OUTPUT_HANDLE), NULL, last_number(GetCommandLineA()), -1, NULL};
  for (int i = 0; i < kCodePageCount; ++i) {
    if (kCodePages[i] == at.code_page) {
      at.column = i;
    }
  }
  if (at.column < 0) {
    write_text(&at, "usage: vba_code_pages 1252|1251|932|65001\n");
    return 2;
  }
  char line[96];
  char* end = line;
  put_text(&end, "the system's ANSI code page: ");
  put_number(&end, GetACP());
  put_text(&end, GetACP() == at.code_page ? "\n" : ", not the one named: the locale did not set it\n");
  *end = '\0';
  write_text(&at, line);
  if (GetACP() != at.code_page) {
    return 1;
  }
  HMODULE library = LoadLibraryA("rueckgabe.dll");
  at.test = library == NULL ? NULL : (test_fn)(void (*)(void))GetProcAddress(library, "test");
  at.room = (scratch*)VirtualAlloc(NULL, sizeof(scratch), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (at.test == NULL || at.room == NULL) {
    write_text(&at, "cannot load rueckgabe.dll and its test from the program's folder\n");
    return 1;
  }

  for (size_t i = 0; i < sizeof kValueCases / sizeof kValueCases[0]; ++i) {
    const value_case* one = &kValueCases[i];
    const WCHAR* expected = expected_value(&at, one->part[at.column], one->bytes[at.column], 1252);
    check_text(&at, "Rueckgabewert", one->text, expected, value_route(&at, one->text, at.room->wide, kRoom));
  }
  for (size_t i = 0; i < sizeof kStringCases / sizeof kStringCases[0]; ++i) {
    const string_case* one = &kStringCases[i];
    const WCHAR* expected = expected_value(&at, one->part[at.column], one->bytes[at.column], at.code_page);
    check_text(&at, "VBA's String Declare", one->text, expected, string_route(&at, one->text, at.room->wide, kRoom));
  }
  for (size_t i = 0; i < sizeof kBytesCases / sizeof kBytesCases[0]; ++i) {
    check_bytes(&at, &kBytesCases[i]);
  }
  for (size_t i = 0; i < sizeof kFixedCases / sizeof kFixedCases[0]; ++i) {
    const fixed_case* one = &kFixedCases[i];
    const WCHAR* expected = expected_value(&at, one->part, one->bytes, 1252);
    check_text(&at, "Windows-1252", one->text, expected, fixed_route(&at, one->text, at.room->wide, kRoom));
  }
  check_demo(&at);
  return finish();
}

/* No C runtime: the process starts here. */
RUECKGABE_REALIGN void start(void) { ExitProcess(run_cases()); }
