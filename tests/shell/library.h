// Loading the built library as a caller does, and reading its image.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <memory>

namespace rueckgabe::testing {

inline constexpr wchar_t kLibrary[] = L"rueckgabe.dll";

using test_fn = BSTR(WINAPI*)(const char*);
using entry_fn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// unique_ptr calls this only for a non-null handle, so a failed load frees nothing.
struct library_free {
  void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};
using unique_library = std::unique_ptr<std::remove_pointer_t<HMODULE>, library_free>;

// Holds null when loading fails; check it before using the helpers below, which read through the
// handle.
inline unique_library load_library() { return unique_library(LoadLibraryW(kLibrary)); }

// Null when there is no such export. The pointer is good only while the module stays loaded.
inline test_fn find_test(HMODULE module) {
  return reinterpret_cast<test_fn>(reinterpret_cast<void*>(GetProcAddress(module, "test")));
}

// The handle of a loaded module is its base address, where the DOS header lies; e_lfanew is the
// offset from there to the NT headers.
inline const IMAGE_NT_HEADERS* headers_of(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

// The image must have an export directory: a zero VirtualAddress would yield the module's base.
inline const IMAGE_EXPORT_DIRECTORY* exports_of(HMODULE module) {
  const IMAGE_DATA_DIRECTORY& entry = headers_of(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(reinterpret_cast<const unsigned char*>(module) +
                                                         entry.VirtualAddress);
}

inline entry_fn entry_of(HMODULE module) {
  return reinterpret_cast<entry_fn>(reinterpret_cast<std::uintptr_t>(module) +
                                    headers_of(module)->OptionalHeader.AddressOfEntryPoint);
}

}  // namespace rueckgabe::testing
