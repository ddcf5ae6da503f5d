// Loading and unloading, run before the suite loads the library for the
// rest: the process holds it only while a case here loads it.
#include "suite.h"

namespace rueckgabe::suite {

namespace {

// GetModuleHandleW takes no reference, so asking never keeps the library in the process.
bool loaded() { return GetModuleHandleW(library_name()) != nullptr; }

void load_then_unload_at_once_and_again() {
  for (int round = 0; round < 25; ++round) {
    in_context(row, "round %d", round);
    HMODULE module = LoadLibraryW(library_name());
    if (!ok(module != nullptr, "LoadLibrary: error %u", static_cast<unsigned>(GetLastError()))) {
      return;
    }
    ok(FreeLibrary(module) != FALSE, "FreeLibrary");
    ok(!loaded(), "still loaded after FreeLibrary");
  }
}

// Each round loads the library afresh and unloads it with its result still held, so the texts are
// read and freed only once no copy of the library is mapped.
void results_outlive_the_library() {
  constexpr int kRounds = 5;
  BSTR results[kRounds] = {};
  for (BSTR& result : results) {
    HMODULE module = LoadLibraryW(library_name());
    if (!ok(module != nullptr, "LoadLibrary: error %u", static_cast<unsigned>(GetLastError()))) {
      return;
    }
    // The export is looked up again each round, since a reload may map the image at another
    // address.
    result = call({module, find_test(module)}, "abc");
    FreeLibrary(module);
  }
  ok(!loaded(), "still loaded");
  for (const BSTR result : results) {
    result_is(result, "abc", 3, "a result from a library since unloaded");
    SysFreeString(result);
  }
}

// Reserve the range the image prefers, so the loader must place it elsewhere
// and apply its relocations.
void works_away_from_its_preferred_base() {
  HMODULE probe = LoadLibraryW(library_name());
  if (!ok(probe != nullptr, "LoadLibrary: error %u", static_cast<unsigned>(GetLastError()))) {
    return;
  }
  // Both fields are copied out before FreeLibrary, which unmaps the headers they sit in.
  const ULONG_PTR preferred = headers_of(probe)->OptionalHeader.ImageBase;
  const DWORD size = headers_of(probe)->OptionalHeader.SizeOfImage;
  FreeLibrary(probe);
  ok(!loaded(), "still loaded");
  // Reserving without committing takes address space but no memory, and is enough to keep an image
  // from mapping there.
  void* blocker = VirtualAlloc(reinterpret_cast<void*>(preferred), size, MEM_RESERVE, PAGE_NOACCESS);
  // A null blocker fails this comparison too, and release ignores null.
  if (!ok(reinterpret_cast<ULONG_PTR>(blocker) == preferred, "could not reserve the preferred range at %p",
          reinterpret_cast<void*>(preferred))) {
    release(blocker);
    return;
  }
  HMODULE module = LoadLibraryW(library_name());
  if (ok(module != nullptr, "LoadLibrary away from the preferred base: error %u",
         static_cast<unsigned>(GetLastError()))) {
    ok(reinterpret_cast<ULONG_PTR>(module) != preferred, "loaded at the reserved base");
    call_gives({module, find_test(module)}, "abc", 3, "abc, relocated");
    FreeLibrary(module);
  }
  release(blocker);
}

}  // namespace

void loader_cases(const library& /*none*/) {
  // With a reference already held elsewhere, LoadLibraryW would only raise the count and
  // FreeLibrary would unmap nothing, so no case below could see a real load or unload.
  if (!ok(!loaded(), "the library is loaded before the loader cases")) {
    return;
  }
  load_then_unload_at_once_and_again();
  results_outlive_the_library();
  works_away_from_its_preferred_base();
}

}  // namespace rueckgabe::suite
