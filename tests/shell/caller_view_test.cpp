// The library as VBA and installers see it: a String passed through the ANSI
// code page, and the version resource.
#include "library.h"
#include "under_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rueckgabe::testing {
namespace {

// What a Declare'd function with String arguments does: UTF-16 text to the
// code page, the call, and the returned bytes back with the same code page.
// Windows-1252 is the ANSI code page of Western systems, where the tag reads
// as written.
TEST(ansi_caller, round_trips_through_windows_1252) {
  constexpr UINT kCodePage = 1252;
  const std::wstring text = L"abc";
  std::string narrow(
      static_cast<std::size_t>(WideCharToMultiByte(kCodePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)),
      '\0');
  WideCharToMultiByte(kCodePage, 0, text.c_str(), -1, narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr);

  const unique_bstr result = call_under_test(narrow.c_str());
  const std::string_view bytes = bytes_of(result);
  const int wide_length = MultiByteToWideChar(kCodePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring back(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(kCodePage, 0, bytes.data(), static_cast<int>(bytes.size()), back.data(), wide_length);
  EXPECT_EQ(back, L"abc DLL R\u00FCckgabewert ###");
}

std::wstring library_path() {
  std::vector<wchar_t> path(MAX_PATH);
  const unique_library module = load_library();
  const DWORD length = GetModuleFileNameW(module.get(), path.data(), static_cast<DWORD>(path.size()));
  return {path.data(), length};
}

std::wstring string_value(const std::vector<unsigned char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (VerQueryValueW(info.data(), key.c_str(), &value, &length) == 0 || length == 0) {
    return {};
  }
  return static_cast<const wchar_t*>(value);
}

TEST(version_resource, matches_the_project_version) {
  const std::wstring path = library_path();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_NE(size, 0U);
  std::vector<unsigned char> info(size);
  ASSERT_NE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()), FALSE);

  void* fixed = nullptr;
  UINT length = 0;
  ASSERT_NE(VerQueryValueW(info.data(), L"\\", &fixed, &length), FALSE);
  const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  EXPECT_EQ(HIWORD(version->dwFileVersionMS), RUECKGABE_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(version->dwFileVersionMS), RUECKGABE_VERSION_MINOR);
  EXPECT_EQ(HIWORD(version->dwFileVersionLS), RUECKGABE_VERSION_PATCH);
  EXPECT_EQ(version->dwProductVersionMS, version->dwFileVersionMS);
  EXPECT_EQ(version->dwFileType, static_cast<DWORD>(VFT_DLL));

  EXPECT_EQ(string_value(info, L"FileVersion"), RUECKGABE_VERSION_TEXT);
  EXPECT_EQ(string_value(info, L"ProductVersion"), RUECKGABE_VERSION_TEXT);
  EXPECT_EQ(string_value(info, L"OriginalFilename"), L"rueckgabe.dll");
  EXPECT_EQ(string_value(info, L"ProductName"), L"rueckgabe");
  EXPECT_FALSE(string_value(info, L"FileDescription").empty());
  EXPECT_FALSE(string_value(info, L"LegalCopyright").empty());
}

}  // namespace
}  // namespace rueckgabe::testing
