// Loading and unloading: these run in a process that holds the library only
// when a test loads it.
#include "bstr_owner.h"
#include "library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace rueckgabe::testing {
namespace {

const std::string kAbc{
    "abc DLL R\xFC"
    "ckgabewert ###"};

TEST(loading, load_then_unload_at_once_and_again) {
  ASSERT_EQ(GetModuleHandleW(kLibrary), nullptr);
  for (int round = 0; round < 25; ++round) {
    HMODULE module = LoadLibraryW(kLibrary);
    ASSERT_NE(module, nullptr) << "round " << round << ", error " << GetLastError();
    EXPECT_NE(FreeLibrary(module), FALSE);
    EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr) << "still loaded after round " << round;
  }
}

TEST(loading, results_outlive_the_library) {
  std::vector<unique_bstr> results;
  for (int round = 0; round < 5; ++round) {
    const unique_library module = load_library();
    ASSERT_TRUE(module);
    results.emplace_back(find_test(module.get())("abc"));
  }
  ASSERT_EQ(GetModuleHandleW(kLibrary), nullptr);
  for (const unique_bstr& result : results) {
    EXPECT_EQ(bytes_of(result), kAbc);
  }
}

// Reserve the range the image prefers, so the loader must place it elsewhere
// and apply its relocations.
TEST(loading, works_away_from_its_preferred_base) {
  ULONG_PTR preferred = 0;
  DWORD size = 0;
  {
    const unique_library probe = load_library();
    ASSERT_TRUE(probe);
    preferred = headers_of(probe.get())->OptionalHeader.ImageBase;
    size = headers_of(probe.get())->OptionalHeader.SizeOfImage;
  }
  ASSERT_EQ(GetModuleHandleW(kLibrary), nullptr);
  void* blocker = VirtualAlloc(reinterpret_cast<void*>(preferred), size, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_EQ(reinterpret_cast<ULONG_PTR>(blocker), preferred) << "could not reserve the preferred range";
  {
    const unique_library module = load_library();
    ASSERT_TRUE(module);
    EXPECT_NE(reinterpret_cast<ULONG_PTR>(module.get()), preferred);
    const unique_bstr result(find_test(module.get())("abc"));
    EXPECT_EQ(bytes_of(result), kAbc);
  }
  VirtualFree(blocker, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace rueckgabe::testing
