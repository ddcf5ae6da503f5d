/*
 * Finds the import slot through which a loaded image calls IsProcessorFeaturePresent and
 * overwrites it with the address of answer(), which counts each question, then denies it or asks
 * the system. The deny list is filled before the slot is written, so the first question to arrive
 * already sees it whole. List and counters are shared by the process, so a second call replaces
 * the denied features for an image patched earlier too.
 */
#include "feature_answer.h"

#include <string.h>  // NOLINT(modernize-deprecated-headers): msvcrt.dll's, with no C++ library

namespace rueckgabe::testing {
namespace {

// The answer's state, set once before the image's first question.
volatile LONG questions = 0;
volatile LONG questions_for[kFeatureNumbers] = {};
unsigned long denied_features[kMostDenied] = {};
int denied_count = 0;

BOOL WINAPI answer(DWORD feature) {
  InterlockedIncrement(&questions);
  InterlockedIncrement(&questions_for[feature < kFeatureNumbers ? feature : kFeatureNumbers - 1]);
  for (int i = 0; i < denied_count; ++i) {
    if (feature == denied_features[i]) {
      return FALSE;
    }
  }
  // Goes through this program's own import, not the patched slot, so it does not come back here
  // while `module` is another image.
  return IsProcessorFeaturePresent(feature);
}

// A DLL's name in any case, as the loader takes it; an import's exactly.
bool same_name(const char* a, const char* b, bool any_case) { return (any_case ? _stricmp(a, b) : strcmp(a, b)) == 0; }

template <class T>
T* at(HMODULE module, DWORD rva) {
  return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(module) + rva);
}

}  // namespace

bool answer_features_for(HMODULE module, const unsigned long* denied, int count) {
  if (module == nullptr || count > kMostDenied) {
    return false;
  }
  const auto* dos = at<IMAGE_DOS_HEADER>(module, 0);
  const auto* nt = at<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    denied_features[i] = denied[i];
  }
  denied_count = count;
  for (const auto* entry = at<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); entry->Name != 0; ++entry) {
    if (!same_name(at<const char>(module, entry->Name), "KERNEL32.dll", true)) {
      continue;
    }
    // The two arrays run in parallel: the loader has put addresses over the slots, so the name for
    // slot i is read from entry i of the untouched list.
    const auto* names = at<IMAGE_THUNK_DATA>(module, entry->OriginalFirstThunk);
    auto* slots = at<IMAGE_THUNK_DATA>(module, entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal holds a number, not the RVA of a name.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        continue;
      }
      const auto* by_name = at<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
      if (!same_name(reinterpret_cast<const char*>(by_name->Name), "IsProcessorFeaturePresent", false)) {
        continue;
      }
      DWORD previous = 0;
      if (VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &previous) == 0) {
        return false;
      }
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&answer);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, previous, &previous);
      questions = 0;
      return true;
    }
  }
  return false;
}

long feature_questions() { return questions; }

long feature_questions(DWORD feature) {
  return questions_for[feature < kFeatureNumbers ? feature : kFeatureNumbers - 1];
}

}  // namespace rueckgabe::testing
