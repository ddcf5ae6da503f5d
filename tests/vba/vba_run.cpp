// Runs the shipped VBA module (examples/vba/Rueckgabe.bas, or the kit's
// copy) in this process as VBA would, with the compile constants of one
// host, and holds its Public functions to what their comments promise.
//
// usage: vba_run MODULE HOST TASK [ARGUMENT...]
//   HOST: vba7-64 (64-bit Office), vba7-32 (32-bit Office) or vba6 (VB6,
//   Office 2007): a 64-bit host in a 64-bit process, the others in 32-bit.
//   TASK:
//     language            the interpreter's own cases (MODULE unread)
//     values PAGE KIT     code page PAGE's cases, after LoadRueckgabe KIT
//     load WORK           LoadRueckgabe's errors and error 7, from the
//                         folders check_module_run makes in WORK
//     wrong WORK          RueckgabeDemo's verdict on a DLL that answers wrong
//     route KIT TRY WANT  LoadRueckgabe KIT, TRY (0 or 1) takes folder WANT
//     lines FILE...       every line that runs in HOST ran in a run that
//                         wrote FILE, or is named below with why not here
// A run appends the lines it ran to the file RUECKGABE_VBA_LINES names.
#include <windows.h>

#include <string.h>  // NOLINT(modernize-deprecated-headers): msvcrt.dll's

#include "contract.h"
#include "harness.h"
#include "vba.h"

using rueckgabe::suite::finish;
using rueckgabe::suite::trace;

namespace {

// Zero-filled memory from the process heap; nothing here frees it, so a pointer from it stays good
// until the process ends. The zeroing matters: utf8, read_file and command_words write no
// terminator of their own and rely on the unused end of the block being zero. A size of 0 still
// asks for one byte.
void* allocate(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size == 0 ? 1 : size); }

// The command line's words, after the program's own name; a path that
// starts with / is Wine's Z: drive.
struct words {
  // Words in the order given, with the program's own name left out, so word[0] is MODULE, word[1]
  // is HOST and word[2] is TASK.
  wchar_t* word[16];
  int count;
};

// Splits the raw command line by hand. A quote counts only at the start of a word and runs to the
// next quote, with no escapes: "C:\my kit" load gives two words, C:\my kit and load. An empty pair
// of quotes is a word of length 0 and is counted. Reading stops after 16 words.
words command_words() {
  words out{};
  const wchar_t* line = GetCommandLineW();
  bool first = true;
  while (*line != 0 && out.count < 16) {
    while (*line == L' ' || *line == L'\t') {
      ++line;
    }
    if (*line == 0) {
      break;
    }
    const wchar_t* start = line;
    bool quoted = *line == L'"';
    if (quoted) {
      ++start;
      ++line;
      while (*line != 0 && *line != L'"') {
        ++line;
      }
    } else {
      while (*line != 0 && *line != L' ' && *line != L'\t') {
        ++line;
      }
    }
    // Taken before the closing quote is stepped over and after start has moved past the opening
    // one, so neither quote is part of the size.
    size_t size = static_cast<size_t>(line - start);
    if (quoted && *line == L'"') {
      ++line;
    }
    if (first) {
      first = false;
      continue;
    }
    // Three more than the word's size: two for the Z: that may go in front, one for the
    // terminating zero, which the zeroed block already holds.
    auto* word = static_cast<wchar_t*>(allocate((size + 3) * sizeof(wchar_t)));
    size_t at = 0;
    // /home/kit becomes Z:\home\kit: the drive goes in front, and the loop below turns the slashes
    // round.
    if (size > 0 && start[0] == L'/') {
      word[at++] = L'Z';
      word[at++] = L':';
    }
    for (size_t i = 0; i < size; ++i) {
      // The slashes are turned whenever the word built so far begins with Z, so a word typed as
      // Z:/kit comes out as Z:\kit too. A word such as out/lines.txt keeps its slash.
      word[at++] = (start[i] == L'/' && word[0] == L'Z') ? L'\\' : start[i];
    }
    out.word[out.count++] = word;
  }
  return out;
}

// Compares with regard to case and needs both texts to end together: "route" against
// "route-without-query" is false, since one still has characters left when the other is at its
// zero. The cast widens a char directly, which fits the ASCII names used here.
bool same(const wchar_t* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (*a != static_cast<wchar_t>(*b)) {
      return false;
    }
  }
  return *a == 0 && *b == 0;
}

// Asks for the length first, then converts into a block one byte longer. The size is passed
// explicitly, so a text with a zero inside is converted whole, but the system then writes no
// terminator; the zeroed extra byte is the terminator. Size 0 skips both calls, as
// WideCharToMultiByte fails on a length of 0, and gives an empty text.
const char* utf8(const wchar_t* text, size_t size) {
  int bytes =
      size == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  auto* out = static_cast<char*>(allocate(static_cast<size_t>(bytes) + 1));
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out, bytes, nullptr, nullptr);
  }
  return out;
}

const char* utf8(const wchar_t* text) { return utf8(text, wcslen(text)); }

// A growing wide text.
struct wide_text {
  // Starts as {} with data null; the first add, even of an empty text, makes data a terminated
  // text. The size leaves out the terminator, and room counts characters, not bytes. A zero inside
  // the text is allowed, so comparisons have to use size and not wcslen.
  wchar_t* data;
  size_t size;
  size_t room;
};

// Grows to twice what is needed, so that adding one character at a time, as add_repeated does
// millions of times, stays cheap. A first add of 3 characters makes room (0 + 3 + 1) * 2 = 8, and
// 4 more then fit beside the terminator. Growing moves the text, so a data pointer kept from
// before an add may show the old, shorter text.
void add(wide_text& to, const wchar_t* text, size_t size) {
  if (to.size + size + 1 > to.room) {
    size_t room = (to.room + size + 1) * 2;
    auto* grown = static_cast<wchar_t*>(allocate(room * sizeof(wchar_t)));
    if (to.data != nullptr) {
      memcpy(grown, to.data, to.size * sizeof(wchar_t));
    }
    to.data = grown;
    to.room = room;
  }
  memcpy(to.data + to.size, text, size * sizeof(wchar_t));
  to.size += size;
  // The terminator is written again after every add and is overwritten by the next one, so data
  // can be handed to wcslen or utf8 at any point.
  to.data[to.size] = 0;
}

void add(wide_text& to, const wchar_t* text) { add(to, text, wcslen(text)); }

// A count of 0 does not reach add, so on a fresh wide_text data stays null.
void add_repeated(wide_text& to, wchar_t c, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    add(to, &c, 1);
  }
}

// Null means that the file could not be opened. An empty file gives a pointer that is not null
// with a size of 0, so callers can tell the two apart. The size handed back is the count ReadFile
// reported.
const char* read_file(const wchar_t* path, size_t* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  // One byte more than the file, left at zero, so the contents also end as a C string.
  auto* data = static_cast<char*>(allocate(low + 1));
  DWORD read = 0;
  ReadFile(file, data, low, &read, nullptr);
  CloseHandle(file);
  *size = read;
  return data;
}

// --- The interpreter's own cases ---------------------------------------------

// A fragment with a Function F, and what F gives: the value as vba::shown
// writes it, "error N" for the error it raises, or "refused N" for the
// line the interpreter refuses.
struct language_case {
  const char* name;
  const char* source;
  const char* gives;
};

// Each row's result is what VBA's language reference gives it.
const language_case kLanguageCases[] = {
    // Integer holds -32768 to 32767; past that, error 6 (Overflow).
    {"Integer's largest", "Function F()\r\nDim i As Integer\r\ni = 32767\r\nF = i\r\nEnd Function", "Integer 32767"},
    {"Integer past its largest", "Function F()\r\nDim i As Integer\r\ni = 32767\r\nF = i + 1\r\nEnd Function",
     "error 6"},
    {"a literal 32768 is a Long", "Function F()\r\nF = 32768\r\nEnd Function", "Long 32768"},
    {"Integers multiply as Integers", "Function F()\r\nDim l As Long\r\nl = 200 * 200\r\nEnd Function", "error 6"},
    {"Integer below its least", "Function F()\r\nDim i As Integer\r\ni = -32768\r\nF = i - 1\r\nEnd Function",
     "error 6"},
    {"negating Integer's least", "Function F()\r\nDim i As Integer\r\ni = -32768\r\nF = -i\r\nEnd Function", "error 6"},
    {"Long past its largest", "Function F()\r\nDim l As Long\r\nl = 2147483647\r\nF = l + 1\r\nEnd Function",
     "error 6"},
    {"assigning past Integer", "Function F()\r\nDim i As Integer\r\ni = 40000\r\nF = i\r\nEnd Function", "error 6"},
    {"Byte holds 0 to 255", "Function F()\r\nDim b As Byte\r\nb = 256\r\nF = b\r\nEnd Function", "error 6"},
    {"four hex digits are an Integer", "Function F()\r\nF = &HAA64\r\nEnd Function", "Integer -21916"},
    {"eight hex digits are a Long", "Function F()\r\nF = &H80070000 Or 126\r\nEnd Function", "Long -2147024770"},
    {"Integer division and Mod", "Function F()\r\nF = 7 \\ 2 & \" \" & -7 Mod 3\r\nEnd Function", "String 3 -1"},
    // Comparisons give True, -1; And and Or of numbers are bitwise.
    {"a comparison is -1", "Function F()\r\nF = (1 < 2) + 0\r\nEnd Function", "Integer -1"},
    {"And of numbers is bitwise", "Function F()\r\nF = 12 And 10\r\nEnd Function", "Integer 8"},
    {"Not of a Boolean", "Function F()\r\nF = Not (1 = 2)\r\nEnd Function", "Boolean True"},
    // String functions.
    {"Left$ of a short text is all of it", "Function F()\r\nF = Left$(\"ab\", 5)\r\nEnd Function", "String ab"},
    {"Left$ with a negative length", "Function F()\r\nF = Left$(\"ab\", -1)\r\nEnd Function", "error 5"},
    {"Right$", "Function F()\r\nF = Right$(\"0C\", 1) & Right$(\"x\", 2)\r\nEnd Function", "String Cx"},
    {"Mid$ past the end is empty",
     "Function F()\r\nF = \"[\" & Mid$(\"abc\", 5) & Mid$(\"abc\", 2, 1) & \"]\"\r\nEnd Function", "String [b]"},
    {"Mid$ from 0", "Function F()\r\nF = Mid$(\"abc\", 0)\r\nEnd Function", "error 5"},
    {"InStr finds the first", "Function F()\r\nF = InStr(\"abcabc\", \"c\")\r\nEnd Function", "Long 3"},
    {"InStr finds nothing: 0", "Function F()\r\nF = InStr(\"abc\", \"d\")\r\nEnd Function", "Long 0"},
    {"InStr from a start", "Function F()\r\nF = InStr(4, \"abcabc\", \"a\")\r\nEnd Function", "Long 4"},
    {"InStr of an empty text: its start", "Function F()\r\nF = InStr(2, \"abc\", \"\")\r\nEnd Function", "Long 2"},
    {"InStr from 0", "Function F()\r\nF = InStr(0, \"abc\", \"a\")\r\nEnd Function", "error 5"},
    {"InStr of vbNullChar", "Function F()\r\nF = InStr(\"ab\" & vbNullChar & \"c\", vbNullChar)\r\nEnd Function",
     "Long 3"},
    {"String$ repeats a character", "Function F()\r\nF = String$(3, \"xy\")\r\nEnd Function", "String xxx"},
    {"String$ of a negative count", "Function F()\r\nF = String$(-1, \"x\")\r\nEnd Function", "error 5"},
    {"Len and LenB", "Function F()\r\nF = Len(\"abc\") & \" \" & LenB(\"abc\")\r\nEnd Function", "String 3 6"},
    {"ChrW and AscW", "Function F()\r\nF = AscW(ChrW(252)) & ChrW(65)\r\nEnd Function", "String 252A"},
    {"ChrW out of range", "Function F()\r\nF = ChrW(65536)\r\nEnd Function", "error 5"},
    {"AscW of an empty text", "Function F()\r\nF = AscW(\"\")\r\nEnd Function", "error 5"},
    {"Hex$ of a negative Integer", "Function F()\r\nF = Hex$(-1) & \" \" & Hex$(252)\r\nEnd Function",
     "String FFFF FC"},
    {"LCase$", "Function F()\r\nF = LCase$(\"HTTPS://X\")\r\nEnd Function", "String https://x"},
    {"& makes text of numbers", "Function F()\r\nF = \"n\" & 5 & (1 = 1)\r\nEnd Function", "String n5True"},
    {"texts compare by code",
     "Function F()\r\nF = (\"a\" < \"b\") And (\"B\" < \"a\") And Not (\"a\" = \"A\")\r\nEnd Function", "Boolean True"},
    {"StrConv vbFromUnicode gives bytes",
     "Function F() As Byte()\r\nF = StrConv(\"ab\", vbFromUnicode)\r\nEnd Function", "Byte() 61 62"},
    // Arrays.
    {"UBound of an undimensioned array", "Function F()\r\nDim b() As Byte\r\nF = UBound(b)\r\nEnd Function", "error 9"},
    {"LBound of an undimensioned array", "Function F()\r\nDim b() As Byte\r\nF = LBound(b)\r\nEnd Function", "error 9"},
    {"ReDim's bounds",
     "Function F()\r\nDim b() As Byte\r\nReDim b(2 To 5)\r\nF = LBound(b) & UBound(b)\r\nEnd Function", "String 25"},
    {"ReDim with one bound starts at 0",
     "Function F()\r\nDim b() As Byte\r\nReDim b(3)\r\nF = LBound(b) & UBound(b)\r\nEnd Function", "String 03"},
    {"ReDim below its lower bound", "Function F()\r\nDim b() As Byte\r\nReDim b(0 To -1)\r\nEnd Function", "error 9"},
    {"an index past the bounds", "Function F()\r\nDim b() As Byte\r\nReDim b(1)\r\nF = b(2)\r\nEnd Function",
     "error 9"},
    {"array assignment copies",
     "Function F() As Byte()\r\nDim a() As Byte\r\nDim b() As Byte\r\na = StrConv(\"ab\", vbFromUnicode)\r\nb = a\r\n"
     "ReDim a(0)\r\nF = b\r\nEnd Function",
     "Byte() 61 62"},
    {"an array passed ByRef is the caller's",
     "Function F() As Byte()\r\nDim a() As Byte\r\nG a\r\nF = a\r\nEnd Function\r\n"
     "Sub G(ByRef x() As Byte)\r\nReDim x(1)\r\nEnd Sub",
     "Byte() 00 00"},
    {"a ByVal parameter is a copy",
     "Function F()\r\nDim s As String\r\ns = \"a\"\r\nG s\r\nF = s\r\nEnd Function\r\nSub G(ByVal t As String)\r\nt = "
     "\"b\"\r\nEnd Sub",
     "String a"},
    {"a parameter is ByRef unless told",
     "Function F()\r\nDim s As String\r\ns = \"a\"\r\nG s\r\nF = s\r\nEnd Function\r\nSub G(t As String)\r\nt = "
     "\"b\"\r\nEnd Sub",
     "String b"},
    // Control flow.
    {"If, ElseIf, Else",
     "Function F()\r\nDim i As Long\r\nFor i = 1 To 3\r\nIf i = 1 Then\r\nF = F & \"a\"\r\nElseIf i = 2 Then\r\nF = F "
     "& \"b\"\r\n"
     "Else\r\nF = F & \"c\"\r\nEnd If\r\nNext\r\nEnd Function",
     "String abc"},
    {"a one-line If with Else", "Function F()\r\nIf 1 = 2 Then F = \"y\" Else F = \"n\"\r\nEnd Function", "String n"},
    {"Select Case takes the first match, Case Else the rest",
     "Function F()\r\nDim i As Long\r\nFor i = 1 To 3\r\nSelect Case i\r\nCase 1, 2\r\nF = F & \"x\"\r\nCase 2\r\n"
     "F = F & \"y\"\r\nCase Else\r\nF = F & \"z\"\r\nEnd Select\r\nNext i\r\nEnd Function",
     "String xxz"},
    {"For past its end runs none",
     "Function F()\r\nDim i As Long\r\nF = \"\"\r\nFor i = 1 To 0\r\nF = \"ran\"\r\nNext\r\nEnd Function", "String "},
    {"Exit Function leaves at once", "Function F()\r\nF = 1\r\nExit Function\r\nF = 2\r\nEnd Function", "Integer 1"},
    {"Exit For",
     "Function F()\r\nDim i As Long\r\nFor i = 1 To 9\r\nIf i = 3 Then Exit For\r\nNext\r\nF = i\r\nEnd Function",
     "Long 3"},
    // Errors.
    {"Err.Raise with its own text", "Function F()\r\nErr.Raise 1000, \"F\", \"own\"\r\nEnd Function", "error 1000"},
    {"On Error GoTo: the handler reads Err",
     "Function F()\r\nOn Error GoTo Failed\r\nErr.Raise 7\r\nF = \"not here\"\r\nExit Function\r\nFailed:\r\nF = "
     "Err.Number & Err.Description\r\n"
     "End Function",
     "String 7Out of memory"},
    {"an error in a callee goes to the caller's handler",
     "Function F()\r\nOn Error GoTo Failed\r\nG\r\nExit Function\r\nFailed:\r\nF = Err.Number\r\nEnd Function\r\n"
     "Sub G()\r\nDim i As Integer\r\ni = 40000\r\nEnd Sub",
     "Long 6"},
    {"On Error GoTo 0 ends the handler",
     "Function F()\r\nOn Error GoTo Failed\r\nOn Error GoTo 0\r\nErr.Raise 5\r\nFailed:\r\nF = 1\r\nEnd Function",
     "error 5"},
    {"an error in the handler goes to the caller",
     "Function F()\r\nOn Error GoTo Failed\r\nErr.Raise 5\r\nFailed:\r\nErr.Raise 9\r\nEnd Function", "error 9"},
    {"Err is clear after the handler's function ends",
     "Function F()\r\nG\r\nF = Err.Number\r\nEnd Function\r\nSub G()\r\nOn Error GoTo Failed\r\nErr.Raise "
     "5\r\nFailed:\r\nEnd Sub",
     "Long 0"},
    {"Err.Clear",
     "Function F()\r\nOn Error GoTo Failed\r\nErr.Raise 5\r\nFailed:\r\nErr.Clear\r\nF = Err.Number\r\nEnd Function",
     "Long 0"},
    {"CVErr", "Function F()\r\nF = CVErr(2015)\r\nEnd Function", "Error 2015"},
    {"an error value in text", "Function F()\r\nF = \"x\" & CVErr(2015)\r\nEnd Function", "error 13"},
    {"Optional with its default",
     "Function F()\r\nF = G() & G(False)\r\nEnd Function\r\nFunction G(Optional ByVal b As Boolean = True) As "
     "String\r\n"
     "G = b\r\nEnd Function",
     "String TrueFalse"},
    {"a constant", "Private Const C As Long = 5\r\nFunction F()\r\nF = C * 2\r\nEnd Function", "Long 10"},
    // Declares: bound on first call, by Alias, Err.LastDllError kept.
    {"a Declare by its Alias",
     "#If VBA7 Then\r\n"
     "Private Declare PtrSafe Function Length Lib \"kernel32\" Alias \"lstrlenW\" (ByVal text As LongPtr) As "
     "Long\r\n#Else\r\nPrivate Declare Function Length Lib \"kernel32\" Alias \"lstrlenW\" (ByVal text As Long) As "
     "Long\r\n#End If\r\n"
     "Function F()\r\nF = Length(StrPtr(\"abcd\"))\r\nEnd Function",
     "Long 4"},
    {"a Declare that is not there: error 453",
     "#If VBA7 Then\r\nPrivate Declare PtrSafe Function Missing Lib \"kernel32\" () As Long\r\n#Else\r\nPrivate "
     "Declare Function Missing Lib \"kernel32\" () As Long\r\n#End If\r\nFunction F()\r\nF = Missing()\r\nEnd Function",
     "error 453"},
    {"a DLL that is not there: error 48",
     "#If VBA7 Then\r\nPrivate Declare PtrSafe Function Nothing Lib \"no-such.dll\" () As Long\r\n#Else\r\nPrivate "
     "Declare Function Nothing Lib \"no-such.dll\" () As Long\r\n#End If\r\nFunction F()\r\nF = Nothing()\r\nEnd "
     "Function",
     "error 48"},
    {"Err.LastDllError",
     "#If VBA7 Then\r\n"
     "Private Declare PtrSafe Function LoadLibraryW Lib \"kernel32\" (ByVal path As LongPtr) As "
     "LongPtr\r\n#Else\r\nPrivate Declare Function LoadLibraryW Lib \"kernel32\" (ByVal path As Long) As Long\r\n#End "
     "If\r\n"
     "Function F()\r\nIf LoadLibraryW(StrPtr(\"no-such.dll\")) = 0 Then F = Err.LastDllError\r\nEnd Function",
     "Long 126"},
    // Refused: the line, and nothing run.
    {"a type the interpreter lacks", "Function F()\r\nDim d As Double\r\nEnd Function", "refused 2"},
    {"division", "Function F()\r\nF = 1 / 2\r\nEnd Function", "refused 2"},
    {"GoTo", "Function F()\r\nGoTo There\r\nThere:\r\nEnd Function", "refused 2"},
    {"On Error Resume Next", "Function F()\r\nOn Error Resume Next\r\nEnd Function", "refused 2"},
    {"an unknown function", "Function F()\r\nF = Environ(\"x\")\r\nEnd Function", "refused 2"},
    {"an undeclared variable", "Function F()\r\nx = 1\r\nEnd Function", "refused 2"},
    {"a String where a number goes", "Function F()\r\nF = \"1\" + 1\r\nEnd Function", "refused 2"},
    {"a Declare without PtrSafe in 64-bit VBA or with it before VBA7",
     "#If Win64 Then\r\nPrivate Declare Function A Lib \"kernel32\" () As Long\r\n#ElseIf VBA7 Then\r\n"
     "Private Declare PtrSafe Function A Lib \"kernel32\" (ByVal p As LongLong) As Long\r\n#Else\r\n"
     "Private Declare PtrSafe Function A Lib \"kernel32\" () As Long\r\n#End If",
     "refused*"},
    {"a label that is not there", "Function F()\r\nOn Error GoTo Nowhere\r\nEnd Function", "refused 2"},
    {"an If left open", "Function F()\r\nIf 1 = 1 Then\r\nEnd Function", "refused 3"},
    {"a compile constant it does not set", "#If Mac Then\r\n#End If", "refused 1"},
};

// What a fragment gives, as the table writes it.
const char* outcome_of(vba::module* m) {
  // Asks for a refusal before calling F, because load may already have refused the fragment and
  // there would be nothing to call. The text it returns may sit in a static buffer that the next
  // refusal or error overwrites, so the caller compares it before it asks again.
  vba::value result{};
  if (vba::refusal(m) != nullptr) {
    static char said[32];
    char digits[12] = {};
    int line = vba::refusal_line(m);
    int at = 10;
    do {
      digits[at--] = static_cast<char>('0' + line % 10);
      line /= 10;
    } while (line != 0 && at >= 0);
    strcpy(said, "refused ");
    strcat(said, digits + at + 1);
    return said;
  }
  vba::outcome o = vba::call(m, "F", nullptr, 0, &result);
  if (o == vba::outcome::refused) {
    // A refusal met while F runs is read by the branch at the top. This relies on refusal() being
    // set after such a call; with it null, F would be called again.
    return outcome_of(m);
  }
  if (o == vba::outcome::error) {
    static char said[32];
    long number = vba::error_number(m);
    char digits[12] = {};
    int at = 10;
    do {
      digits[at--] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0 && at >= 0);
    strcpy(said, "error ");
    strcat(said, digits + at + 1);
    return said;
  }
  // An ordinary end: the text begins with the type's name, so a row checks the type as well as the
  // value, and "Integer 5" does not match "Long 5".
  return vba::shown(result);
}

void language(vba::host where) {
  for (const language_case& row : kLanguageCases) {
    // Each row gets a module of its own, so an error or a refusal in one fragment cannot reach the
    // next.
    vba::module* m = vba::load(row.source, strlen(row.source), where);
    const char* gives = outcome_of(m);
    bool any_refusal = strcmp(row.gives, "refused*") == 0 && strncmp(gives, "refused", 7) == 0;
    ok(any_refusal || strcmp(gives, row.gives) == 0, "%s: gives %s, not %s (%s)", row.name, gives, row.gives,
       vba::refusal(m) != nullptr ? vba::refusal(m) : "");
  }
  // The interpreter's own faults: a Declare's String past its end faults at
  // once (the write lands on a page no call may write) is shown by the
  // module's runs with a fault in Decoded; here the guard is shown to let a
  // call write right up to the end.
  const char* fill =
      "#If VBA7 Then\r\nPrivate Declare PtrSafe Sub RtlFillMemory Lib \"kernel32\" (ByVal at As LongPtr, "
      "ByVal size As LongPtr, ByVal fill As Byte)\r\n#Else\r\nPrivate Declare Sub RtlFillMemory Lib \"kernel32\" "
      "(ByVal at As Long, ByVal size As Long, ByVal fill As Byte)\r\n#End If\r\nFunction F()\r\nDim s As String\r\n"
      "s = String$(3, \"a\")\r\nRtlFillMemory StrPtr(s), 6, 66\r\nF = s\r\nEnd Function";
  vba::module* m = vba::load(fill, strlen(fill), where);
  const char* gives = outcome_of(m);
  // Three characters are 6 bytes, and all 6 are filled with 66, which is hex 42. Each character is
  // then U+4242, in UTF-8 the bytes E4 89 82, three times over. One byte fewer written would show
  // as a different last character.
  ok(strcmp(gives, "String \xe4\x89\x82\xe4\x89\x82\xe4\x89\x82") == 0, "a Declare fills a String to its end: %s",
     gives);
}

// --- The module ----------------------------------------------------------------

vba::host host_of(const wchar_t* name, bool* known) {
  *known = true;
  // The caller has to look at known before it uses the result: an unknown name gives a host with
  // both flags false, which is the same value that vba6 gives.
  if (same(name, "vba7-64")) {
    return vba::host{true, true};
  }
  if (same(name, "vba7-32")) {
    return vba::host{true, false};
  }
  if (same(name, "vba6")) {
    return vba::host{false, false};
  }
  *known = false;
  return vba::host{};
}

// Null means that the module could not be read or was refused, and the failure has then been
// reported through ok, so the caller has nothing to add and just ends the run.
vba::module* load_module(const wchar_t* path, vba::host where) {
  size_t size = 0;
  const char* bytes = read_file(path, &size);
  if (bytes == nullptr) {
    ok(false, "cannot read the module %s", utf8(path));
    return nullptr;
  }
  vba::module* m = vba::load(bytes, size, where);
  if (!ok(vba::refusal(m) == nullptr, "the module does not run here: %s", vba::refusal(m))) {
    return nullptr;
  }
  return m;
}

// What a call left, gathered at once so that later calls do not change it under a check. The error
// and description are filled in only when how is error; otherwise they are 0 and null.
struct called {
  vba::outcome how;
  vba::value result;
  long error;
  const char* description;
};

// Wraps vba::call so that a refusal is reported in one place, with its reason. The checks that
// follow need to tell only a result from a VBA error; a refused call then fails them as well, as
// its result stays empty.
called call(vba::module* m, const char* name, const vba::value* arguments, int count) {
  called c{};
  c.how = vba::call(m, name, arguments, count, &c.result);
  ok(c.how != vba::outcome::refused, "%s: refused: %s", name, vba::refusal(m));
  if (c.how == vba::outcome::error) {
    c.error = vba::error_number(m);
    c.description = vba::error_description(m);
  }
  return c;
}

// Measures with wcslen, so it suits texts without a zero inside. A text that has one goes through
// vba::string_value with its length given.
vba::value text(const wchar_t* t) { return vba::string_value(t, wcslen(t)); }

// Skips the 7 characters of "String " that shown puts before a String: "String x64" becomes "x64".
// Another type gives a fixed text that matches no expected answer, so a wrong type fails the
// comparison and is still printable.
const char* text_of(const vba::value& v) { return v.kind == vba::type::string ? vba::shown(v) + 7 : "(no String)"; }

// Compares by length and memory and not as zero-ended text, so a result with a zero inside or with
// something after the expected end does not pass. SysStringLen gives 0 for a null BSTR, so the
// empty String fits a size of 0.
bool result_is(const called& c, const wchar_t* want, size_t size) {
  return c.how == vba::outcome::done && c.result.kind == vba::type::string && SysStringLen(c.result.text) == size &&
         memcmp(c.result.text, want, size * sizeof(wchar_t)) == 0;
}

// The tag as a String holds it: its bytes read as Windows-1252.
void add_tag(wide_text& to) {
  // Windows-1252 has one byte to a character, so RUECKGABE_TAG_SIZE characters are room enough.
  // The size goes in and out explicitly because the array has no place for a terminator.
  wchar_t tag[RUECKGABE_TAG_SIZE];
  constexpr int kSize = RUECKGABE_TAG_SIZE;
  int size = MultiByteToWideChar(1252, 0, RUECKGABE_TAG, kSize, tag, kSize);
  add(to, tag, size > 0 ? static_cast<size_t>(size) : 0);
}

// The DLL's answer to a text of `bytes` bytes, after `part`: the tag as
// Windows-1252 and the run counted in 16 bits.
void answer(wide_text& to, const wchar_t* part, size_t size, int bytes) {
  // Builds the expected text in three parts: the part, the tag, then one # for each byte counted.
  // The count is cut to 16 bits and read as signed: 3 bytes give three #, 65541 gives five, and
  // 40000 becomes -25536 and gives none.
  add(to, part, size);
  add_tag(to);
  auto run = static_cast<int16_t>(bytes & 0xFFFF);
  add_repeated(to, L'#', run > 0 ? static_cast<size_t>(run) : 0);
}

// The DLL's answer to "abc", byte for byte.
constexpr char kAbc[] = "abc" RUECKGABE_TAG "###";

// Writes the digits from the end of the array forwards and adds them by length, so no terminator
// is needed. 24 places hold the 20 digits a 64-bit size_t can have.
void add_number(wide_text& to, size_t n) {
  wchar_t digits[24];
  size_t at = sizeof digits / sizeof digits[0];
  do {
    digits[--at] = static_cast<wchar_t>(L'0' + n % 10);
    n /= 10;
  } while (n != 0);
  add(to, digits + at, sizeof digits / sizeof digits[0] - at);
}

// Bytes as RueckgabeDemo shows them: ASCII as it is, the others as <hex>.
void add_shown(wide_text& to, const char* bytes, size_t size) {
  // Bytes 32 to 126 stay as they are. Others are written by their two halves: FC gives kHex[15]
  // and kHex[12], so <FC>, and 5 gives <05> with its leading zero.
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  for (size_t i = 0; i < size; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 32 && b < 127) {
      add_repeated(to, static_cast<wchar_t>(b), 1);
    } else {
      const wchar_t hex[] = {L'<', kHex[b >> 4], kHex[b & 15], L'>'};
      add(to, hex, 4);
    }
  }
}

// A text a user of each language would type, with the bytes its code page
// holds it in: Rueckgabewert gives it back exactly.
struct page_text {
  // The bytes field is the text's length in its own code page, and so the number of # expected
  // after the tag. The 932 row has 8 characters of two bytes each, 16 in all; the 65001 row has 6
  // of three bytes each, 18.
  unsigned page;
  const wchar_t* text;
  int bytes;
};

const page_text kPageTexts[] = {
    {1252, L"Gr\u00FC\u00DFe aus K\u00F6ln", 14},
    {1250, L"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144", 17},
    {1251, L"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440", 11},
    {1253, L"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", 8},
    {1254, L"G\u00FCnayd\u0131n \u0130stanbul", 17},
    {1255, L"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 9},
    {1256, L"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", 13},
    {1257, L"A\u010Di\u016B, labas", 11},
    // Vietnamese as 1258 holds it: the base letter and its tone mark apart.
    {1258, L"Ti\u00EA\u0301ng Vi\u00EA\u0323t", 12},
    {874, L"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", 6},
    {932, L"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8", 16},
    {936, L"\u4F60\u597D\uFF0C\u4E16\u754C", 10},
    {949, L"\uC548\uB155\uD558\uC138\uC694", 10},
    {950, L"\u81FA\u7063\u4F60\u597D", 8},
    {65001, L"\u0928\u092E\u0938\u094D\u0924\u0947", 18},
};

// What the system's code page makes of a text on its way in and out, as
// VBA converts: best fit or the default character, no flags.
void as_system(wide_text& to, const wchar_t* t, size_t size, int* bytes) {
  // Goes to bytes and back with CP_ACP, measuring before each conversion. Both measuring calls are
  // skipped for a length of 0, which the system functions treat as an error.
  int count = size == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, t, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  auto* room = static_cast<char*>(allocate(static_cast<size_t>(count) + 1));
  if (count > 0) {
    WideCharToMultiByte(CP_ACP, 0, t, static_cast<int>(size), room, count, nullptr, nullptr);
  }
  // Characters are counted anew, since in a page with two-byte letters they differ from the bytes:
  // 16 bytes of Japanese come back as 8 characters. The caller needs both numbers, the characters
  // for the part and the bytes for the run of #.
  int wide = count == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, room, count, nullptr, 0);
  auto* back = static_cast<wchar_t*>(allocate((static_cast<size_t>(wide) + 1) * sizeof(wchar_t)));
  if (wide > 0) {
    MultiByteToWideChar(CP_ACP, 0, room, count, back, wide);
  }
  add(to, back, static_cast<size_t>(wide));
  *bytes = count;
}

// Puts t in and expects part, the tag and a run of bytes. The input and the expected part are
// separate because they differ when the text holds a zero or letters the code page lacks.
// RueckgabewertZelle gets the same argument and must give the same String, so a case written once
// covers both.
void check_value(vba::module* m, const char* name, const wchar_t* t, size_t size, const wchar_t* part, size_t part_size,
                 int bytes) {
  wide_text want{};
  answer(want, part, part_size, bytes);
  vba::value argument = vba::string_value(t, size);
  called c = call(m, "Rueckgabewert", &argument, 1);
  ok(result_is(c, want.data, want.size), "Rueckgabewert(%s) gives %s (error %ld), not %s", name, text_of(c.result),
     c.error, utf8(want.data, want.size));
  called cell = call(m, "RueckgabewertZelle", &argument, 1);
  ok(result_is(cell, want.data, want.size), "RueckgabewertZelle(%s) gives %s, not Rueckgabewert's", name,
     vba::shown(cell.result));
}

void values(vba::module* m, unsigned page, const wchar_t* kit, bool win64) {
  // The expected values below hold for one code page, and as_system works with whichever one the
  // system has. On another page the comparisons would say nothing about the module, so the task
  // stops here after a single failure.
  if (!ok(GetACP() == page, "the system's code page is %u, not %u: the locale does not give it", GetACP(), page)) {
    return;
  }
  // LoadRueckgabe comes before the other calls, as they need its DLL in the process. A failure
  // here is reported but does not stop the task.
  vba::value arguments[1] = {text(kit)};
  called loaded = call(m, "LoadRueckgabe", arguments, 1);
  ok(loaded.how == vba::outcome::done && strcmp(text_of(loaded.result), win64 ? "x64" : "x86") == 0,
     "LoadRueckgabe %s: %s (error %ld %s)", utf8(kit), text_of(loaded.result), loaded.error, loaded.description);
  // The page's own text has to come back unchanged, with the byte count written in the table and
  // not one worked out by the system's conversion.
  for (const page_text& row : kPageTexts) {
    if (row.page == page) {
      check_value(m, utf8(row.text), row.text, wcslen(row.text), row.text, wcslen(row.text), row.bytes);
    }
  }
  check_value(m, "abc", L"abc", 3, L"abc", 3, 3);
  check_value(m, "one letter", L"x", 1, L"x", 1, 1);
  check_value(m, "an empty text", L"", 0, L"", 0, 0);
  // The length is written out because wcslen would stop at the zero and hand the module a text
  // already cut. Five characters go in; ab, the tag and two # are expected.
  check_value(m, "a text with a zero inside", L"ab\0cd", 5, L"ab", 2, 2);
  // Past the zero, far enough that a text read whole would take the tag's
  // first bytes into the system's code page, or read past the result.
  check_value(m, "a zero before ten letters", L"ab\0cdefghijkl", 13, L"ab", 2, 2);
  check_value(m, "a zero before thirty letters", L"ab\0cdefghijklmnopqrstuvwxyzabcdef", 33, L"ab", 2, 2);
  // Every other language's text, as this code page holds it.
  for (const page_text& row : kPageTexts) {
    // The part and the run both come from as_system here. The row's bytes field is counted in the
    // row's own page and says nothing about this one.
    wide_text part{};
    int bytes = 0;
    as_system(part, row.text, wcslen(row.text), &bytes);
    in_context(other, "text of code page %u", row.page);
    check_value(m, utf8(row.text), row.text, wcslen(row.text), part.data, part.size, bytes);
  }
  // A cell holds 32,767 characters: a result of that many is its String, one
  // more is #VALUE!. A result of n letters is 2n characters and the tag's, so
  // where the code page has a letter of two bytes (three characters of the
  // result) both sizes are made; elsewhere the nearer one of the tag's parity.
  static const wchar_t kTwoByteLetters[] = {L'\u00E9', L'\u65E5'};
  // Stays 0 when the page has neither letter in two bytes, as in the single-byte pages. In UTF-8 é
  // is the two bytes C3 A9 and is taken. The first letter that fits is kept.
  wchar_t two_bytes = 0;
  for (wchar_t letter : kTwoByteLetters) {
    char held[4];
    BOOL lossy = FALSE;
    // A letter the page lacks must not count, even if its substitute were two bytes long, hence
    // the lossy flag. For UTF-8 that pointer has to be null or the call fails, and lossy then
    // keeps its FALSE.
    if (two_bytes == 0 &&
        WideCharToMultiByte(CP_ACP, 0, &letter, 1, held, sizeof held, nullptr,
                            GetACP() == CP_UTF8 ? nullptr : &lossy) == 2 &&
        !lossy) {
      two_bytes = letter;
    }
  }
  // Here size is the length wanted for the result, and the text that produces it is worked out
  // backwards. Without the tag, an a costs two characters, itself and one #, so plain letters
  // reach even rests alone.
  for (size_t size = 32767; size <= 32768; ++size) {
    wide_text t{};
    size_t rest = size - RUECKGABE_TAG_SIZE;
    // A two-byte letter costs three characters, itself and two #, which turns an odd rest even. A
    // rest of 101 becomes that letter and 98 more, made by 49 letters a: 3 + 98 = 101.
    if (rest % 2 == 1 && two_bytes != 0) {
      add_repeated(t, two_bytes, 1);
      rest -= 3;
    } else if (rest % 2 == 1) {
      // With no two-byte letter the odd rest is missed by one, always away from the limit: down to
      // 32766 for the case that must still fit, up to 32769 for the one that must not.
      rest = size == 32767 ? rest - 1 : rest + 1;
    }
    add_repeated(t, L'a', rest / 2);
    vba::value argument = vba::string_value(t.data, t.size);
    called cell = call(m, "RueckgabewertZelle", &argument, 1);
    // The length the result really has, for the check and the message. The text is longer than
    // rest / 2 only when the two-byte letter was put in, and its three characters are then added
    // back.
    unsigned made = static_cast<unsigned>(rest + (t.size > rest / 2 ? 3 : 0) + RUECKGABE_TAG_SIZE);
    if (size == 32767) {
      ok(cell.how == vba::outcome::done && cell.result.kind == vba::type::string &&
             SysStringLen(cell.result.text) == made,
         "RueckgabewertZelle of a result of %u characters: %s", made,
         cell.how == vba::outcome::done ? "not its String" : "an error");
    } else {
      // The call has to end as done and return the error value. An error raised by the function
      // would fail this check, even one with the same number.
      ok(cell.how == vba::outcome::done && strcmp(vba::shown(cell.result), "Error 2015") == 0,
         "RueckgabewertZelle of a result of %u characters: %s, not #VALUE!", made,
         cell.how == vba::outcome::done ? "a String" : "an error");
    }
  }
  // A text over the DLL's bound is cut there: read whole, its end would take
  // the tag's u-umlaut into the system's code page. One page (not 1252,
  // where the two agree) is enough, at 16 MiB a run.
  if (page == 1251) {
    // Eight letters more than the DLL takes. The expected part stops at the bound, and the run of
    // # follows the bound's low 16 bits, as answer counts it, and not the length of the text
    // passed.
    wide_text t{};
    add_repeated(t, L'a', RUECKGABE_INPUT_BOUND + 8);
    wide_text want{};
    answer(want, t.data, RUECKGABE_INPUT_BOUND, static_cast<int>(RUECKGABE_INPUT_BOUND));
    vba::value argument = vba::string_value(t.data, t.size);
    called c = call(m, "Rueckgabewert", &argument, 1);
    ok(result_is(c, want.data, want.size),
       "Rueckgabewert of the bound and 8 letters: %u characters (error %ld), not %u",
       c.how == vba::outcome::done ? SysStringLen(c.result.text) : 0U, c.error, static_cast<unsigned>(want.size));
  }
  // The Windows-1252 route gives the same on every system.
  struct fixed {
    // The input, the part expected back and its length in Windows-1252. Unlike the table of page
    // texts, one set of rows serves on every system page.
    const wchar_t* text;
    const wchar_t* part;
    int bytes;
  };
  // The expected parts are written out and not made by as_system, since the system's page must
  // have no influence here. The euro sign is one byte in 1252; the six Cyrillic letters have no
  // place in it and become six question marks.
  static const fixed kFixed[] = {
      {L"abc", L"abc", 3},
      {L"", L"", 0},
      {L"Gr\u00FC\u00DFe aus K\u00F6ln", L"Gr\u00FC\u00DFe aus K\u00F6ln", 14},
      {L"\u20AC", L"\u20AC", 1},
      {L"\u041F\u0440\u0438\u0432\u0435\u0442", L"??????", 6},
  };
  for (const fixed& row : kFixed) {
    wide_text want{};
    answer(want, row.part, wcslen(row.part), row.bytes);
    vba::value argument = text(row.text);
    called c = call(m, "Rueckgabewert1252", &argument, 1);
    ok(result_is(c, want.data, want.size), "Rueckgabewert1252(%s) gives %s, not %s", utf8(row.text), text_of(c.result),
       utf8(want.data, want.size));
  }
  // Bytes in, bytes out.
  uint8_t every[255];
  // Holds 1 to 255 in order. Zero is left out because the text ends there, which the row with a
  // zero inside shows on its own.
  for (int i = 0; i < 255; ++i) {
    every[i] = static_cast<uint8_t>(i + 1);
  }
  // A size of -1 makes an array that was never dimensioned, and 0 one without bytes; both must
  // give the tag alone. The kept field counts the bytes before the first zero: 2 of the 5 in ab,
  // zero, cd.
  struct bytes_case {
    const char* name;
    const uint8_t* bytes;
    int size;
    int kept;
  };
  const bytes_case kBytes[] = {
      {"abc", reinterpret_cast<const uint8_t*>("abc"), 3, 3},
      {"no bytes", nullptr, 0, 0},
      {"undimensioned", nullptr, -1, 0},
      {"every byte from 01 to FF", every, 255, 255},
      {"a zero inside", reinterpret_cast<const uint8_t*>("ab\0cd"), 5, 2},
  };
  static const char kTag[] = RUECKGABE_TAG;
  for (const bytes_case& row : kBytes) {
    vba::value argument = vba::bytes_value(row.bytes, row.size);
    called c = call(m, "RueckgabewertBytes", &argument, 1);
    // Kept bytes, the tag, then one # for each kept byte: abc needs 3 + RUECKGABE_TAG_SIZE + 3.
    size_t want_size = static_cast<size_t>(row.kept) + RUECKGABE_TAG_SIZE + static_cast<size_t>(row.kept);
    auto* want = static_cast<uint8_t*>(allocate(want_size));
    // memcpy wants a valid pointer even for a length of 0, so the rows with null bytes copy
    // nothing from an empty text instead.
    memcpy(want, row.bytes == nullptr ? reinterpret_cast<const uint8_t*>("") : row.bytes,
           static_cast<size_t>(row.kept));
    memcpy(want + row.kept, kTag, RUECKGABE_TAG_SIZE);
    memset(want + row.kept + RUECKGABE_TAG_SIZE, '#', static_cast<size_t>(row.kept));
    // The bounds are part of the promise: the array starts at 0 and its upper bound is the size
    // less one. They are checked before memcmp, which would otherwise read past a shorter array.
    bool same_bytes = c.how == vba::outcome::done && c.result.kind == vba::type::bytes && c.result.bytes.dimensioned &&
                      c.result.bytes.lower == 0 && static_cast<size_t>(c.result.bytes.upper + 1) == want_size &&
                      memcmp(c.result.bytes.data, want, want_size) == 0;
    ok(same_bytes, "RueckgabewertBytes(%s) gives %s", row.name, vba::shown(c.result));
  }
  // VBA out of storage at each request in turn: the answer or error 7, and
  // the DLL's result freed once either way (the interpreter ends the run on
  // a second free or none). Past the last request the answer comes whole.
  bool answered_whole = false;
  // Each pass grants one request more, so the failure moves on to the next place that asks for
  // storage. The loop ends at the first whole answer; the limit of 16 passes keeps it from running
  // on if none comes.
  for (int32_t granted = 0; granted < 16 && !answered_whole; ++granted) {
    vba::value argument = vba::bytes_value(reinterpret_cast<const uint8_t*>("abc"), 3);
    vba::limit_storage(m, granted);
    called c = call(m, "RueckgabewertBytes", &argument, 1);
    // Lifted straight after the call, so that the limit touches this one call and the ones after
    // it have storage again.
    vba::limit_storage(m, -1);
    answered_whole = c.how == vba::outcome::done && c.result.kind == vba::type::bytes && c.result.bytes.dimensioned &&
                     static_cast<size_t>(c.result.bytes.upper) + 1 == sizeof kAbc - 1 &&
                     memcmp(c.result.bytes.data, "abc", 3) == 0 &&
                     memcmp(c.result.bytes.data + 3, kTag, RUECKGABE_TAG_SIZE) == 0;
    // Two ends are allowed, the whole answer or error 7. A shortened array, or another error
    // number, fails and names how many requests had been granted.
    ok(answered_whole || (c.how == vba::outcome::error && c.error == 7),
       "RueckgabewertBytes(abc) with %d arrays' storage: error %ld (%s), not 7", granted, c.error,
       c.description != nullptr ? c.description : vba::shown(c.result));
  }
  ok(answered_whole, "RueckgabewertBytes(abc) never answered with storage for 15 arrays");
  // RueckgabeDemo: the result and the verdict, the DLL named.
  vba::printed(m);
  // The text printed before this is fetched and dropped first, so what is read next belongs to the
  // demo alone.
  called demo = call(m, "RueckgabeDemo", nullptr, 0);
  const char* said = vba::printed(m);
  wide_text shown{};
  // The demo's output is expected to start with the answer itself, followed by the verdict on a
  // new line.
  answer(shown, L"abc", 3, 3);
  add(shown, L"\nRueckgabeDemo: OK, the DLL answered exactly: ");
  add_number(shown, sizeof kAbc - 1);
  add(shown, L" bytes, ");
  add_shown(shown, kAbc, sizeof kAbc - 1);
  add(shown, L" (<FC> is the u-umlaut), from ");
  const char* demo_says = utf8(shown.data, shown.size);
  // Compared only as far as the words before the path, since where the DLL lies differs from run
  // to run. The end of the path is looked for separately, with its line break.
  ok(demo.how == vba::outcome::done && strncmp(said, demo_says, strlen(demo_says)) == 0 &&
         strstr(said, "\\rueckgabe.dll\n") != nullptr,
     "RueckgabeDemo says: %s", said);
}

// The folder's path with a sub-folder, as a String argument.
const wchar_t* joined(const wchar_t* folder, const wchar_t* sub) {
  // Puts one backslash between the two and does not look for one already there, so the folder has
  // to come without it. Called twice, it gives folder\x64\rueckgabe.dll.
  wide_text t{};
  add(t, folder);
  add(t, L"\\");
  add(t, sub);
  return t.data;
}

void load(vba::module* m, const wchar_t* work, bool win64) {
  const wchar_t* bitness = win64 ? L"x64" : L"x86";
  // A folder LoadRueckgabe must turn down, the number it must raise, and words its description
  // must contain. The words may be part of a longer description.
  struct refused_folder {
    const char* name;
    const wchar_t* folder;
    long error;
    const char* says;
  };
  const wchar_t* missing = joined(work, L"missing");
  const wchar_t* broken = joined(work, L"broken");
  // The same folder with a backslash at its end. It shares missing_says with the plain one, so the
  // path in the message must not have a doubled backslash.
  wide_text missing_slash{};
  add(missing_slash, missing);
  add(missing_slash, L"\\");
  // The error is expected to name the whole path that was tried, the bitness folder included, and
  // not just the folder passed in.
  const char* missing_file = utf8(joined(joined(missing, bitness), L"rueckgabe.dll"));
  const char* broken_file = utf8(joined(joined(broken, bitness), L"rueckgabe.dll"));
  auto* missing_says = static_cast<char*>(allocate(1024));
  strcpy(missing_says, "Cannot load ");
  strcat(missing_says, missing_file);
  strcat(missing_says, " (Windows error 126): the file is not there");
  auto* broken_says = static_cast<char*>(allocate(1024));
  strcpy(broken_says, "Cannot load ");
  strcat(broken_says, broken_file);
  strcat(broken_says, win64
                          ? " (Windows error 193): it is not a 64-bit (x64) DLL, which this 64-bit (x64) Office needs"
                          : " (Windows error 193): it is not a 32-bit (x86) DLL, which this 32-bit (x86) Office needs");
  // The two large numbers are a Windows error in the low half of 80070000: 7E is 126, the file not
  // found, and C1 is 193, not a valid DLL. As a 32-bit long they are negative, so they are cast
  // before being compared with Err's number.
  const refused_folder kRefused[] = {
      {"an empty folder", L"", 5, "save it first, beside those folders"},
      {"a web address", L"https://contoso-my.sharepoint.com/personal/docs", 5,
       "not the web address https://contoso-my.sharepoint.com/personal/docs, the path of a workbook on OneDrive or "
       "SharePoint. Copy the folders x86 and x64 with their rueckgabe.dll to a local folder and pass that one, e.g. "
       "LoadRueckgabe Environ(\"LOCALAPPDATA\") & \"\\rueckgabe\""},
      {"an http address", L"HTTP://example.com/kit", 5, "not the web address HTTP://example.com/kit,"},
      {"a folder without the DLL", missing, static_cast<long>(0x8007007EL), missing_says},
      {"a folder without the DLL, with a trailing \\", missing_slash.data, static_cast<long>(0x8007007EL),
       missing_says},
      {"a file that is no DLL", broken, static_cast<long>(0x800700C1L), broken_says},
  };
  for (const refused_folder& row : kRefused) {
    vba::value argument = text(row.folder);
    called c = call(m, "LoadRueckgabe", &argument, 1);
    ok(c.how == vba::outcome::error && c.error == row.error && c.description != nullptr &&
           strstr(c.description, row.says) != nullptr,
       "LoadRueckgabe of %s: error %ld, %s; not error %ld with %s", row.name, c.error,
       c.description != nullptr ? c.description : text_of(c.result), row.error, row.says);
  }
  // A DLL that has no storage for its result: error 7 from each function.
  const wchar_t* stand_in = joined(work, L"no-storage");
  vba::value arguments[2] = {text(stand_in), vba::boolean_value(true)};
  // A 64-bit host leaves the second argument to its default, while a 32-bit one passes True; there
  // the answer must still be x86.
  called loaded = call(m, "LoadRueckgabe", arguments, win64 ? 1 : 2);
  ok(loaded.how == vba::outcome::done && strcmp(text_of(loaded.result), utf8(bitness)) == 0,
     "LoadRueckgabe of the stand-in: %s (error %ld %s)", text_of(loaded.result), loaded.error, loaded.description);
  // Nothing has been fetched since the task began, so this also covers the refused folders above:
  // none of them may have printed anything.
  ok(strlen(vba::printed(m)) == 0, "LoadRueckgabe said something of the first DLL loaded");
  static const char* const kFunctions[] = {"Rueckgabewert", "RueckgabewertZelle", "Rueckgabewert1252"};
  // These three take a String and share a loop. RueckgabewertZelle is held to the same rule, so
  // running out of memory must raise error 7 and not come back as an error value in the cell.
  for (const char* name : kFunctions) {
    vba::value argument = text(L"abc");
    called c = call(m, name, &argument, 1);
    ok(c.how == vba::outcome::error && c.error == 7 && strcmp(c.description, "Out of memory") == 0,
       "%s with no storage: error %ld (%s), not 7", name, c.error, c.description);
  }
  vba::value bytes = vba::bytes_value(reinterpret_cast<const uint8_t*>("abc"), 3);
  called c = call(m, "RueckgabewertBytes", &bytes, 1);
  ok(c.how == vba::outcome::error && c.error == 7, "RueckgabewertBytes with no storage: error %ld, not 7", c.error);
  vba::printed(m);
  // The demo handles the error itself: it ends as done and prints the number and text. strcmp and
  // not a search, so nothing else may be printed.
  called demo = call(m, "RueckgabeDemo", nullptr, 0);
  const char* said = vba::printed(m);
  ok(demo.how == vba::outcome::done && strcmp(said, "RueckgabeDemo: error 7 (7): Out of memory\n") == 0,
     "RueckgabeDemo with no storage says: %s", said);
  // Another kit now: the stand-in, loaded first, serves, and that is said.
  const wchar_t* kit = joined(work, L"kit");
  vba::value again = text(kit);
  called second = call(m, "LoadRueckgabe", &again, 1);
  said = vba::printed(m);
  const char* first_file = utf8(joined(joined(stand_in, bitness), L"rueckgabe.dll"));
  const char* second_file = utf8(joined(joined(kit, bitness), L"rueckgabe.dll"));
  // Which of the two it names as serving is Wine's to say: its lookup by a
  // DLL's name gives the module last looked up by its path, where Windows
  // gives the first loaded.
  auto* not_to = static_cast<char*>(allocate(1024));
  // This sentence stays the same whichever DLL is named as serving: the kit asked for second is
  // the one that the calls do not go to.
  strcpy(not_to, ". The calls go to it, not to ");
  strcat(not_to, second_file);
  strcat(not_to, ". Close the workbook that loaded it, or restart Office.\n");
  ok(second.how == vba::outcome::done &&
         strstr(said, "LoadRueckgabe: another rueckgabe.dll was loaded first in this Office: ") == said &&
         (strstr(said, first_file) != nullptr || strstr(said, second_file) != said + 71 + strlen(second_file) + 29) &&
         strstr(said, not_to) != nullptr,
     "LoadRueckgabe after another DLL (%s) says: %s", first_file, said);
}

// A DLL that answers with the text given by the stand-in's mode.
void answered(vba::module* m, const wchar_t* kit, const char* mode, bool win64) {
  vba::value argument = text(kit);
  called loaded = call(m, "LoadRueckgabe", &argument, 1);
  ok(loaded.how == vba::outcome::done && strcmp(text_of(loaded.result), win64 ? "x64" : "x86") == 0,
     "LoadRueckgabe of the stand-in: error %ld %s", loaded.error, loaded.description);
  vba::printed(m);
  if (strcmp(mode, "wrong") == 0) {
    called demo = call(m, "RueckgabeDemo", nullptr, 0);
    const char* said = vba::printed(m);
    wide_text verdict{};
    // The wrong answer is 7 bytes: five letters, the byte 05 and an exclamation mark. The byte 05
    // cannot be printed, so the demo has to show it as <05>.
    add(verdict, L"\nRueckgabeDemo: WRONG, the DLL answered 7 bytes, wrong<05>!, not ");
    add_shown(verdict, kAbc, sizeof kAbc - 1);
    add(verdict, L", from Z:\\");
    // Finding the DLL wrong is a verdict and not a VBA error, so the demo must still end as done.
    ok(demo.how == vba::outcome::done && strstr(said, utf8(verdict.data, verdict.size)) != nullptr &&
           strstr(said, "\\answers\\") != nullptr,
       "RueckgabeDemo of a wrong answer says: %s", said);
    return;
  }
  // An empty answer: the copy's ReDim fails, the result is freed, the error
  // reaches the caller.
  vba::value bytes = vba::bytes_value(reinterpret_cast<const uint8_t*>("abc"), 3);
  called c = call(m, "RueckgabewertBytes", &bytes, 1);
  // Error 9 is what ReDim b(0 To -1) raises among the language cases, and an array for no bytes
  // would need those bounds.
  ok(c.how == vba::outcome::error && c.error == 9, "RueckgabewertBytes of an empty answer: error %ld, not 9", c.error);
}

void route(vba::module* m, const wchar_t* kit, bool try_arm64, const wchar_t* want, bool hide) {
  if (hide) {
    // Has to come before LoadRueckgabe, because a Declare is bound on its first call and hiding
    // the name afterwards would change nothing.
    vba::hide_export(m, "IsWow64Process2");
  }
  // Both arguments are passed, so the caller decides whether the arm64 folder is tried and nothing
  // rests on the default.
  vba::value arguments[2] = {text(kit), vba::boolean_value(try_arm64)};
  called loaded = call(m, "LoadRueckgabe", arguments, 2);
  const char* said = vba::printed(m);
  ok(loaded.how == vba::outcome::done && strcmp(text_of(loaded.result), utf8(want)) == 0,
     "LoadRueckgabe %s, %d: took %s (error %ld %s), not %s; said %s", utf8(kit), try_arm64, text_of(loaded.result),
     loaded.error, loaded.description, utf8(want), said);
  // The arm64 folder was to be tried and yet x64 is the folder expected.
  bool fell_back = try_arm64 && same(want, "x64");
  USHORT process = 0;
  USHORT native = 0;
  using machine_fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  auto query = reinterpret_cast<machine_fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process2")));
  // The function is looked up at run time so that this program also starts on a Windows without
  // it. Both machine numbers then stay 0, which counts as not ARM64.
  if (query != nullptr) {
    query(GetCurrentProcess(), &process, &native);
  }
  bool says_fallback =
      strstr(said, "LoadRueckgabe: cannot load ") == said && strstr(said, "loading x64 instead") != nullptr;
  // Checked in both directions: the message must be there when an ARM64 machine fell back to x64,
  // and must be absent otherwise, also when the query was hidden and the module could not know the
  // machine.
  ok(says_fallback == (fell_back && native == 0xAA64 && !hide), "LoadRueckgabe's fallback said or not: %s", said);
  vba::value argument = text(L"abc");
  // Whichever folder was taken, its DLL has to be usable, so one ordinary call follows.
  called c = call(m, "Rueckgabewert", &argument, 1);
  wide_text abc{};
  answer(abc, L"abc", 3, 3);
  ok(result_is(c, abc.data, abc.size), "Rueckgabewert(abc) after the route: %s", text_of(c.result));
}

// Lines that cannot run where this runs, each with its reason: the text of
// the line (trimmed), the host it belongs to, and whether it is not run.
struct not_here {
  const char* line;
  bool arm64_only;
  const char* why;
};

// Rows are found by comparing the whole trimmed line. When such a line is reworded in the module,
// its row has to follow, or lines reports it as never run.
const not_here kNotHere[] = {
    {"armPath = folder & \"\\arm64\\rueckgabe.dll\"", true, "arm64\\ is tried on an ARM64 machine alone"},
    {"If LoadLibraryW(StrPtr(armPath)) <> 0 Then", true, "arm64\\ is tried on an ARM64 machine alone"},
    {"LoadRueckgabe = \"arm64\"", true, "arm64\\ is tried on an ARM64 machine alone"},
    {"SayWhoServes armPath", true, "arm64\\ is tried on an ARM64 machine alone"},
    {"Exit Function", true, "arm64\\ is tried on an ARM64 machine alone (LoadRueckgabe's one Exit Function)"},
    {"Debug.Print \"LoadRueckgabe: cannot load \" & armPath & \" (Windows error \" & Err.LastDllError & \"), loading "
     "x64 instead\"",
     true, "arm64\\ is tried on an ARM64 machine alone"},
};

// Merges the line numbers that several runs wrote and compares them with the lines that can run in
// this host. The files start at word index from; a missing one is a failure, but the others are
// still read.
void lines(vba::module* m, const words& w, int from) {
  // Indexed by line number, which starts at 1, so there must be a place for line_count itself. The
  // zeroed block means that no line has run yet.
  bool* ran = static_cast<bool*>(allocate(static_cast<size_t>(vba::line_count(m)) + 2));
  for (int i = from; i < w.count; ++i) {
    size_t size = 0;
    const char* file = read_file(w.word[i], &size);
    if (!ok(file != nullptr, "no lines file %s: a run wrote none", utf8(w.word[i]))) {
      continue;
    }
    int number = 0;
    for (size_t at = 0; at < size; ++at) {
      // A number ends at any character that is not a digit: "12\n7\n" marks 12 and 7. A number at
      // the very end with nothing after it would be dropped, which is why write_lines ends each
      // one with a line break.
      if (file[at] >= '0' && file[at] <= '9') {
        number = number * 10 + (file[at] - '0');
      } else {
        // Keeps the index inside the array. It also skips the 0 that two separators in a row leave
        // behind.
        if (number > 0 && number <= vba::line_count(m)) {
          ran[number] = true;
        }
        number = 0;
      }
    }
  }
  USHORT process = 0;
  USHORT native = 0;
  using machine_fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  auto query = reinterpret_cast<machine_fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process2")));
  if (query != nullptr) {
    query(GetCurrentProcess(), &process, &native);
  }
  int executable = 0;
  int run = 0;
  for (int line = 1; line <= vba::line_count(m); ++line) {
    if (!vba::executable(m, line)) {
      continue;
    }
    ++executable;
    const char* t = vba::line_text(m, line);
    const not_here* reason = nullptr;
    for (const not_here& row : kNotHere) {
      // The Exit Function named is the one after SayWhoServes armPath.
      bool after_arm =
          strcmp(row.line, "Exit Function") != 0 || strcmp(vba::line_text(m, line - 1), "SayWhoServes armPath") == 0;
      // The excuse holds only while the machine is not ARM64. On one that is, these rows have no
      // effect and the lines must have run like the others.
      if (strcmp(row.line, t) == 0 && row.arm64_only && native != 0xAA64 && after_arm) {
        reason = &row;
      }
    }
    if (ran[line]) {
      ++run;
      // An excused line that did run is a failure as well, so the table cannot keep rows that no
      // longer hold.
      ok(reason == nullptr, "line %d ran, but is named as not run here: %s", line, t);
    } else if (reason != nullptr) {
      // Excused lines are printed with their reason without failing, so the gap stays visible in
      // the output.
      trace("line %d not run here: %s: %s", line, reason->why, t);
    } else {
      ok(false, "line %d never ran: %s", line, t);
    }
  }
  trace("%d of %d executable lines ran", run, executable);
}

void write_lines(vba::module* m) {
  wchar_t path[1024];
  // Without the variable nothing is recorded and nothing is reported, so a run started by hand
  // needs no set-up.
  if (m == nullptr || GetEnvironmentVariableW(L"RUECKGABE_VBA_LINES", path, 1024) == 0) {
    return;
  }
  // Opened for appending, and created if absent, so that runs one after another add to the same
  // file. Sharing for writing lets another run have it open at the same time. The same line may
  // therefore appear many times, which lines does not mind.
  HANDLE file =
      CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return;
  }
  for (int line = 1; line <= vba::line_count(m); ++line) {
    if (vba::ran(m, line)) {
      char digits[16];
      int at = 15;
      digits[at] = '\n';
      int n = line;
      do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n != 0);
      DWORD written = 0;
      WriteFile(file, digits + at, static_cast<DWORD>(16 - at), &written, nullptr);
    }
  }
  CloseHandle(file);
}

// A store past a guarded copy ends the run here, with the line it was in.
LONG WINAPI on_fault(EXCEPTION_POINTERS* fault) {
  // Ends the process from inside the filter, so write_lines is not reached and this run leaves no
  // line numbers behind.
  trace("Test failed: exception %x at %p in the module's run (a write past a buffer a Declare got?)",
        static_cast<unsigned>(fault->ExceptionRecord->ExceptionCode), fault->ExceptionRecord->ExceptionAddress);
  ExitProcess(3);
}

unsigned run() {
  // The first line, so that a run with no output at all is one that never
  // started (check_module_run).
  trace("vba_run: started");
  // Set before any fragment or module is run, so that a fault in a Declare's call ends with a
  // message and an exit code.
  SetUnhandledExceptionFilter(on_fault);
  words w = command_words();
  bool known = false;
  // Three words are the least that any task needs, and w.word[1] and w.word[2] are read without a
  // further look at the count.
  if (!ok(w.count >= 3, "usage: vba_run MODULE HOST TASK [ARGUMENT...]")) {
    return finish();
  }
  vba::host where = host_of(w.word[1], &known);
  bool win64 = sizeof(void*) == 8;
  // The host's bitness has to be that of this process, because Declares call real DLLs with real
  // pointers. vba7-64 in a 32-bit process is turned down here, before any code is loaded.
  if (!ok(known && where.win64 == win64, "host %s in a %d-bit process", utf8(w.word[1]), win64 ? 64 : 32)) {
    return finish();
  }
  const wchar_t* task = w.word[2];
  // Dealt with before load_module, so MODULE may be any word here, and no line numbers are written
  // since they would belong to the fragments.
  if (same(task, "language")) {
    language(where);
    return finish();
  }
  vba::module* m = load_module(w.word[0], where);
  if (m == nullptr) {
    return finish();
  }
  // The counts include MODULE, HOST and TASK, so 5 means two arguments of the task's own. A known
  // task with the wrong count falls through to the failure at the end.
  if (same(task, "values") && w.count == 5) {
    unsigned page = 0;
    for (const wchar_t* d = w.word[3]; *d != 0; ++d) {
      // Builds the number digit by digit: 1, 12, 125, 1252. What comes out is compared with GetACP
      // in values, so a mistyped page ends there.
      page = page * 10 + static_cast<unsigned>(*d - L'0');
    }
    values(m, page, w.word[4], win64);
  } else if (same(task, "load") && w.count == 4) {
    load(m, w.word[3], win64);
  } else if (same(task, "answered") && w.count == 5) {
    answered(m, w.word[3], utf8(w.word[4]), win64);
  } else if ((same(task, "route") || same(task, "route-without-query")) && w.count == 6 && win64) {
    route(m, w.word[3], same(w.word[4], "1"), w.word[5], same(task, "route-without-query"));
  } else if (same(task, "lines") && w.count >= 4) {
    lines(m, w, 3);
  } else {
    ok(false, "no task %s with %d arguments here", utf8(task), w.count - 3);
  }
  // Comes after the task whether or not its checks held, so the lines that ran are recorded for a
  // failed run too. The lines task calls no procedure of the module and so has none to add.
  write_lines(m);
  return finish();
}

}  // namespace

// There is no main, and start gets no arguments, which is why command_words reads the command line
// itself. What run returns becomes the exit code through ExitProcess.
extern "C" RUECKGABE_REALIGN void start() { ExitProcess(run()); }
