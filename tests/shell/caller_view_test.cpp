// The library as VBA and installers see it: a String passed through the ANSI
// code page, and the version resource.
#include "suite.h"

#include "abc_result.h"

namespace rueckgabe::suite {

namespace {

// Whether a UTF-16 text is, character by character, the Latin-1 one.
bool reads_as(const WCHAR* wide, const char* latin1) {
  // The ending NUL is compared like any other character, so a text that is longer or shorter on
  // one side does not match. The cast to unsigned char keeps a byte such as 0xFC at 252; as a
  // negative char it would never equal its UTF-16 character.
  for (;; ++wide, ++latin1) {
    if (static_cast<unsigned>(*wide) != static_cast<unsigned char>(*latin1)) {
      return false;
    }
    if (*latin1 == '\0') {
      return true;
    }
  }
}

// A UTF-16 text as ASCII, for a failure's message.
struct narrowed {
  char text[64];
};

// Keeps at most 63 characters and turns each one from 0x80 up into '?'. It returns by value, so
// the text lasts to the end of the statement that prints it.
narrowed narrow(const WCHAR* text) {
  narrowed out{};
  size_t i = 0;
  for (; text[i] != 0 && i + 1 < sizeof out.text; ++i) {
    out.text[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  out.text[i] = '\0';
  return out;
}

}  // namespace

// What a Declare'd function with String arguments does: UTF-16 text to the
// code page, the call, and the returned bytes back with the same code page.
// Windows-1252 is the ANSI code page of Western systems, where the tag reads
// as written.
void caller_view_cases(const library& under) {
  // Named outright instead of CP_ACP, so that the outcome does not depend on the machine's own
  // code page.
  constexpr UINT kCodePage = 1252;
  char narrow_text[8] = {};
  // A length of -1 makes the conversion take the NUL along: three letters and the NUL give 4.
  const int narrow_size =
      WideCharToMultiByte(kCodePage, 0, RUECKGABE_WIDE("abc"), -1, narrow_text, sizeof narrow_text, nullptr, nullptr);
  ok(narrow_size == 4, "abc in Windows-1252 is %d bytes with its NUL", narrow_size);

  const BSTR result = call(under, narrow_text);
  const auto bytes = static_cast<int>(result == nullptr ? 0 : SysStringByteLen(result));
  // With an explicit byte count the conversion adds no NUL. The zeroed buffer, whose last element
  // is held back from the call, ends the text for reads_as.
  WCHAR back[32] = {};
  const int wide_size = MultiByteToWideChar(kCodePage, 0, reinterpret_cast<const char*>(result), bytes, back,
                                            sizeof back / sizeof back[0] - 1);
  constexpr int kAbcSize = sizeof RUECKGABE_ABC_RESULT - 1;
  // Windows-1252 has one byte per character, so both counts agree. A null result converts zero
  // bytes, which gives 0 and fails here.
  ok(wide_size == kAbcSize, "the result is %d characters in Windows-1252, not %d", wide_size, kAbcSize);
  ok(reads_as(back, RUECKGABE_ABC_RESULT), "the result reads as '%s'", narrow(back).text);
  SysFreeString(result);
}

namespace {

// Returns a pointer into `info`, valid until that block is released, or an empty text when the
// value is missing. It is never null, so callers may read its first character at once.
const WCHAR* string_value(const void* info, const char* name) {
  WCHAR key[64];
  const char prefix[] = "\\StringFileInfo\\040904B0\\";
  size_t at = 0;
  for (const char* c = prefix; *c != '\0'; ++c) {
    key[at++] = static_cast<WCHAR>(*c);
  }
  // The prefix takes 25 of the 64 places and the NUL one, so a name is cut after 38 characters.
  for (const char* c = name; *c != '\0' && at + 1 < sizeof key / sizeof key[0]; ++c) {
    key[at++] = static_cast<WCHAR>(*c);
  }
  key[at] = 0;
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(info, key, &value, &length) == 0 || length == 0) {
    return RUECKGABE_WIDE("");
  }
  return static_cast<const WCHAR*>(value);
}

void string_is(const void* info, const char* name, const char* want) {
  const WCHAR* got = string_value(info, name);
  ok(reads_as(got, want), "%s is '%s', not '%s'", name, narrow(got).text, want);
}

}  // namespace

void version_cases(const library& under) {
  WCHAR path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(under.module, path, MAX_PATH);
  // A path that does not fit is reported as MAX_PATH characters long, so the upper limit refuses a
  // cut path.
  if (!ok(length > 0 && length < MAX_PATH, "the library's path")) {
    return;
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (!ok(size != 0, "no version resource: error %u", static_cast<unsigned>(GetLastError()))) {
    return;
  }
  // Every value queried below points into this block, so it is released only after the last check.
  char* info = allocate(size);
  if (!ok(GetFileVersionInfoW(path, 0, size, info) != FALSE, "the version resource cannot be read")) {
    release(info);
    return;
  }
  void* fixed = nullptr;
  UINT fixed_size = 0;
  if (ok(VerQueryValueW(info, RUECKGABE_WIDE("\\"), &fixed, &fixed_size) != FALSE &&
             fixed_size >= sizeof(VS_FIXEDFILEINFO),
         "no fixed file information")) {
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // Each half packs two numbers: 1.2.3 has 0x00010002 in the upper half and 3 in the high word
    // of the lower one.
    ok(HIWORD(version->dwFileVersionMS) == RUECKGABE_VERSION_MAJOR, "major version %u",
       static_cast<unsigned>(HIWORD(version->dwFileVersionMS)));
    ok(LOWORD(version->dwFileVersionMS) == RUECKGABE_VERSION_MINOR, "minor version %u",
       static_cast<unsigned>(LOWORD(version->dwFileVersionMS)));
    ok(HIWORD(version->dwFileVersionLS) == RUECKGABE_VERSION_PATCH, "patch version %u",
       static_cast<unsigned>(HIWORD(version->dwFileVersionLS)));
    ok(version->dwProductVersionMS == version->dwFileVersionMS, "the product version differs from the file version");
    ok(version->dwFileType == VFT_DLL, "file type %u, not a DLL", static_cast<unsigned>(version->dwFileType));
  }
  string_is(info, "FileVersion", RUECKGABE_VERSION_TEXT);
  string_is(info, "ProductVersion", RUECKGABE_VERSION_TEXT);
  string_is(info, "OriginalFilename", "rueckgabe.dll");
  string_is(info, "ProductName", "rueckgabe");
  ok(string_value(info, "FileDescription")[0] != 0, "no FileDescription");
  ok(string_value(info, "LegalCopyright")[0] != 0, "no LegalCopyright");
  release(info);
}

}  // namespace rueckgabe::suite
