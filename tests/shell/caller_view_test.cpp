// The library as VBA and installers see it: a String passed through the ANSI
// code page, and the version resource.
#include "suite.h"

namespace rueckgabe::suite {

// What a Declare'd function with String arguments does: UTF-16 text to the
// code page, the call, and the returned bytes back with the same code page.
// Windows-1252 is the ANSI code page of Western systems, where the tag reads
// as written.
void caller_view_cases(const library& under) {
  constexpr UINT kCodePage = 1252;
  const wchar_t text[] = L"abc";
  char narrow[8] = {};
  const int narrow_size = WideCharToMultiByte(kCodePage, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
  ok(narrow_size == 4, "abc in Windows-1252 is %d bytes with its NUL", narrow_size);

  const BSTR result = under.fn(narrow);
  const auto bytes = static_cast<int>(result == nullptr ? 0 : SysStringByteLen(result));
  wchar_t back[32] = {};
  const int wide_size =
      MultiByteToWideChar(kCodePage, 0, reinterpret_cast<const char*>(result), bytes, back, sizeof back / sizeof back[0] - 1);
  ok(wide_size == 24, "the result is %d characters in Windows-1252, not 24", wide_size);
  ok(same_wide(back, L"abc DLL R\u00FCckgabewert ###"), "the result does not read as abc DLL R\u00FCckgabewert ###");
  SysFreeString(result);
}

namespace {

// A wide text as narrow, for a failure's message: its ASCII characters.
struct narrowed {
  char text[64];
};

narrowed narrow(const wchar_t* text) {
  narrowed out{};
  size_t i = 0;
  for (; text != nullptr && text[i] != L'\0' && i + 1 < sizeof out.text; ++i) {
    out.text[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  out.text[i] = '\0';
  return out;
}

const wchar_t* string_value(const void* info, const wchar_t* name) {
  wchar_t key[64] = L"\\StringFileInfo\\040904B0\\";
  size_t at = 0;
  while (key[at] != L'\0') {
    ++at;
  }
  for (size_t i = 0; name[i] != L'\0' && at + 1 < sizeof key / sizeof key[0]; ++i) {
    key[at++] = name[i];
  }
  key[at] = L'\0';
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(info, key, &value, &length) == 0 || length == 0) {
    return L"";
  }
  return static_cast<const wchar_t*>(value);
}

void string_is(const void* info, const wchar_t* name, const wchar_t* want) {
  const wchar_t* got = string_value(info, name);
  ok(same_wide(got, want), "%s is '%s', not '%s'", narrow(name).text, narrow(got).text, narrow(want).text);
}

}  // namespace

void version_cases(const library& under) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(under.module, path, MAX_PATH);
  if (!ok(length > 0 && length < MAX_PATH, "the library's path")) {
    return;
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (!ok(size != 0, "no version resource: error %u", static_cast<unsigned>(GetLastError()))) {
    return;
  }
  char* info = allocate(size);
  if (!ok(GetFileVersionInfoW(path, 0, size, info) != FALSE, "the version resource cannot be read")) {
    release(info);
    return;
  }
  void* fixed = nullptr;
  UINT fixed_size = 0;
  if (ok(VerQueryValueW(info, L"\\", &fixed, &fixed_size) != FALSE && fixed_size >= sizeof(VS_FIXEDFILEINFO),
         "no fixed file information")) {
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    ok(HIWORD(version->dwFileVersionMS) == RUECKGABE_VERSION_MAJOR, "major version %u",
       static_cast<unsigned>(HIWORD(version->dwFileVersionMS)));
    ok(LOWORD(version->dwFileVersionMS) == RUECKGABE_VERSION_MINOR, "minor version %u",
       static_cast<unsigned>(LOWORD(version->dwFileVersionMS)));
    ok(HIWORD(version->dwFileVersionLS) == RUECKGABE_VERSION_PATCH, "patch version %u",
       static_cast<unsigned>(HIWORD(version->dwFileVersionLS)));
    ok(version->dwProductVersionMS == version->dwFileVersionMS, "the product version differs from the file version");
    ok(version->dwFileType == VFT_DLL, "file type %u, not a DLL", static_cast<unsigned>(version->dwFileType));
  }
  string_is(info, L"FileVersion", RUECKGABE_VERSION_TEXT);
  string_is(info, L"ProductVersion", RUECKGABE_VERSION_TEXT);
  string_is(info, L"OriginalFilename", L"rueckgabe.dll");
  string_is(info, L"ProductName", L"rueckgabe");
  ok(string_value(info, L"FileDescription")[0] != L'\0', "no FileDescription");
  ok(string_value(info, L"LegalCopyright")[0] != L'\0', "no LegalCopyright");
  release(info);
}

}  // namespace rueckgabe::suite
