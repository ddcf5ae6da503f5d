// The library suite for targets with no C++ runtime here (ARM64 Windows): the
// same cases as the GoogleTest suites, from the same tables, in a program
// that links nothing but the system's DLLs. It loads rueckgabe.dll from its
// own folder as any caller would, writes one line per failed check and last
// `N passed, N failed`, and exits with 0 only when nothing failed.
#include <windows.h>

#include <oleauto.h>

#include "result_table.h"

namespace {

using rueckgabe::testing::kPageEndAround;
using rueckgabe::testing::kPageEndEvery;
using rueckgabe::testing::kPageEndLandmarks;
using rueckgabe::testing::kPageEndLongest;
using rueckgabe::testing::kPastTheBound;
using rueckgabe::testing::kRunCountEdges;

using test_fn = BSTR(WINAPI*)(const char*);
using entry_fn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

constexpr size_t kInputBound = size_t{1} << 24;
constexpr char kTag[] =
    " DLL R\xFC"
    "ckgabewert ";
constexpr size_t kTagSize = sizeof kTag - 1;
#if defined(_M_ARM64)
constexpr WORD kMachine = IMAGE_FILE_MACHINE_ARM64;
#elif defined(_M_X64)
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
#endif

struct tally {
  long passed;
  long failed;
};

// Written once by start before any thread runs; read only after.
struct suite {
  HMODULE module;
  test_fn fn;
};

void write_out(const char* text, size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

size_t text_size(const char* text) {
  size_t size = 0;
  while (text[size] != '\0') {
    ++size;
  }
  return size;
}

void write_text(const char* text) { write_out(text, text_size(text)); }

void write_number(size_t value) {
  char digits[24];
  size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  write_out(digits + at, sizeof digits - at);
}

// One check: counted, and told with its case and a number (a length, an
// offset) when it fails.
void check(tally& counts, bool good, const char* what, size_t detail) {
  if (good) {
    ++counts.passed;
    return;
  }
  ++counts.failed;
  write_text("FAIL ");
  write_text(what);
  write_text(" (");
  write_number(detail);
  write_text(")\n");
}

// Whether `result` holds what a caller must get for the `length` bytes at
// `text`: those bytes, the tag, one '#' per unit of the length's low 16 bits
// read as a signed count; its count ahead and two zero bytes after.
bool exact(BSTR result, const char* text, size_t length) {
  if (result == nullptr) {
    return false;
  }
  const auto count = static_cast<short>(static_cast<unsigned short>(length & 0xFFFF));
  const size_t run = count > 0 ? static_cast<size_t>(count) : 0;
  const size_t size = length + kTagSize + run;
  const auto* bytes = reinterpret_cast<const unsigned char*>(result);
  if (SysStringByteLen(result) != size) {
    return false;
  }
  const UINT ahead = bytes[-4] | bytes[-3] << 8 | bytes[-2] << 16 | static_cast<UINT>(bytes[-1]) << 24;
  if (ahead != size || bytes[size] != 0 || bytes[size + 1] != 0) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] != static_cast<unsigned char>(text[i])) {
      return false;
    }
  }
  for (size_t i = 0; i < kTagSize; ++i) {
    if (bytes[length + i] != static_cast<unsigned char>(kTag[i])) {
      return false;
    }
  }
  for (size_t i = 0; i < run; ++i) {
    if (bytes[length + kTagSize + i] != '#') {
      return false;
    }
  }
  return true;
}

// Calls test and checks the result against the first `length` bytes of text.
bool call_exact(const suite& under, const char* text, size_t length) {
  const BSTR result = under.fn(text);
  const bool good = exact(result, text, length);
  SysFreeString(result);
  return good;
}

// `size` readable bytes whose end is right before a no-access page.
struct guarded {
  char* base;
  char* end;
};

guarded guard_after(size_t size) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  const size_t body = (size + page - 1) / page * page;
  auto* base = static_cast<char*>(VirtualAlloc(nullptr, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD previous = 0;
  if (base == nullptr || VirtualProtect(base + body, page, PAGE_NOACCESS, &previous) == 0) {
    return {nullptr, nullptr};
  }
  return {base, base + body};
}

// The system headers declare memset as a C runtime import: lld-link binds a
// call by that name to a slot it fills wrongly, not to the local memset.
void fill(char* text, char value, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    text[i] = value;
  }
}

void letters(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  text[length] = '\0';
}

const IMAGE_NT_HEADERS* headers_of(HMODULE module) {
  const auto* base = reinterpret_cast<const char*>(module);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

void exports(tally& counts, const suite& under) {
  const FARPROC by_name = GetProcAddress(under.module, "test");
  check(counts, by_name != nullptr, "export test by name", 0);
  check(counts, by_name == GetProcAddress(under.module, MAKEINTRESOURCEA(1)), "export test by ordinal 1", 1);
  check(counts, GetProcAddress(under.module, MAKEINTRESOURCEA(2)) == nullptr, "no export at ordinal", 2);
  const char* others[] = {"_test@4", "test@4", "_test", "Test", "DllMain"};
  for (size_t i = 0; i < sizeof others / sizeof others[0]; ++i) {
    check(counts, GetProcAddress(under.module, others[i]) == nullptr, "no other export name, index", i);
  }
  const auto* base = reinterpret_cast<const char*>(under.module);
  const IMAGE_NT_HEADERS* nt = headers_of(under.module);
  const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      base + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
  check(counts, nt->FileHeader.Machine == kMachine, "image machine is this program's", nt->FileHeader.Machine);
  check(counts, directory->Base == 1 && directory->NumberOfFunctions == 1 && directory->NumberOfNames == 1,
        "one export at ordinal base 1", directory->NumberOfFunctions);
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  const char* name = base + names[0];
  check(counts, text_size(name) == 4 && name[0] == 't' && name[1] == 'e' && name[2] == 's' && name[3] == 't',
        "the exported name is test", 0);
}

void entry_point(tally& counts, const suite& under) {
  const IMAGE_NT_HEADERS* nt = headers_of(under.module);
  const auto entry =
      reinterpret_cast<entry_fn>(reinterpret_cast<ULONG_PTR>(under.module) + nt->OptionalHeader.AddressOfEntryPoint);
  const DWORD reasons[] = {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH, 4,
                           0x7FFFFFFF,         0xFFFFFFFF};
  for (const DWORD reason : reasons) {
    check(counts, entry(reinterpret_cast<HINSTANCE>(under.module), reason, nullptr) == TRUE,
          "entry point answers TRUE, reason", reason);
    check(counts, entry(reinterpret_cast<HINSTANCE>(under.module), reason, reinterpret_cast<LPVOID>(1)) == TRUE,
          "entry point answers TRUE with a reserved pointer, reason", reason);
  }
  check(counts, call_exact(under, "abc", 3), "abc after the entry point calls", 3);
}

void results(tally& counts, const suite& under) {
  const char abc_text[] = "abc";
  check(counts, call_exact(under, abc_text, 3), "abc", 3);
  BSTR abc = under.fn("abc");
  check(counts, abc != nullptr && SysStringByteLen(abc) == 24, "abc is 24 bytes",
        abc == nullptr ? 0 : SysStringByteLen(abc));
  SysFreeString(abc);
  check(counts, call_exact(under, nullptr, 0), "null is the tag alone", 0);
  check(counts, call_exact(under, "", 0), "empty is the tag alone", 0);
  const char first_nul[] = "ab\0cd";
  check(counts, call_exact(under, first_nul, 2), "stops at the first NUL", 2);

  char every[256];
  for (int value = 1; value <= 0xFF; ++value) {
    every[value - 1] = static_cast<char>(value);
  }
  every[255] = '\0';
  check(counts, call_exact(under, every, 255), "every byte value untranslated", 255);

  BSTR first = under.fn("same");
  BSTR second = under.fn("same");
  check(counts, first != nullptr && second != nullptr && first != second, "each call a distinct block", 0);
  check(counts, exact(first, "same", 4) && exact(second, "same", 4), "equal bytes in both blocks", 4);
  SysFreeString(first);
  SysFreeString(second);

  BSTR earlier = under.fn("earlier");
  BSTR middle = under.fn("middle");
  SysFreeString(middle);
  BSTR later = under.fn("later");
  check(counts, exact(earlier, "earlier", 7) && exact(later, "later", 5), "freeing one leaves the others intact", 0);
  SysFreeString(earlier);
  SysFreeString(later);

  size_t longest = 0;
  for (const auto& each : kRunCountEdges) {
    longest = each.length > longest ? each.length : longest;
  }
  auto* text = static_cast<char*>(VirtualAlloc(nullptr, longest + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  for (const auto& each : kRunCountEdges) {
    letters(text, each.length);
    const BSTR result = under.fn(text);
    const size_t got = result == nullptr ? 0 : SysStringByteLen(result);
    check(counts, exact(result, text, each.length) && got == each.length + kTagSize + each.run,
          "run count follows the 16-bit signed length, length", each.length);
    SysFreeString(result);
  }
  VirtualFree(text, 0, MEM_RELEASE);

  // A NUL anywhere in a long run, followed by more text.
  char* run = static_cast<char*>(VirtualAlloc(nullptr, 3001, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  fill(run, 'g', 3000);
  for (size_t at = 200; at < 1600; ++at) {
    run[at] = '\0';
    check(counts, call_exact(under, run, at), "finds a NUL inside a group, at", at);
    run[at] = 'g';
  }
  VirtualFree(run, 0, MEM_RELEASE);
}

// Texts ending right before a no-access page, short and long, at every
// alignment: a scan that loads a block past the NUL's page faults here.
void page_ends(tally& counts, const suite& under) {
  const guarded buffer = guard_after(kPageEndLongest + 1);
  check(counts, buffer.base != nullptr, "guarded buffer", kPageEndLongest);
  if (buffer.base == nullptr) {
    return;
  }
  auto one = [&](size_t length) {
    char* text = buffer.end - length - 1;
    fill(text, 'z', length);
    text[length] = '\0';
    check(counts, call_exact(under, text, length), "text ending before a no-access page, length", length);
  };
  for (size_t length = 0; length <= kPageEndEvery; ++length) {
    one(length);
  }
  for (const size_t landmark : kPageEndLandmarks) {
    for (size_t length = landmark - kPageEndAround; length <= landmark + kPageEndAround; ++length) {
      one(length);
    }
  }
  VirtualFree(buffer.base, 0, MEM_RELEASE);
}

// 16 MiB with no NUL, then a no-access page: exactly the 16 MiB come back,
// with no run since their low 16 bits are zero. Past the bound a text is cut
// even where its NUL is near.
void bound(tally& counts, const suite& under) {
  const guarded buffer = guard_after(kInputBound);
  check(counts, buffer.base != nullptr, "guarded buffer", kInputBound);
  if (buffer.base == nullptr) {
    return;
  }
  fill(buffer.base, 'q', kInputBound);
  check(counts, call_exact(under, buffer.base, kInputBound), "takes at most 16 MiB", kInputBound);
  VirtualFree(buffer.base, 0, MEM_RELEASE);

  const size_t most = kInputBound + kPastTheBound[sizeof kPastTheBound / sizeof kPastTheBound[0] - 1];
  auto* text = static_cast<char*>(VirtualAlloc(nullptr, most + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  for (const size_t extra : kPastTheBound) {
    fill(text, 'w', kInputBound + extra);
    text[kInputBound + extra] = '\0';
    check(counts, call_exact(under, text, kInputBound), "cuts a longer text at the bound, extra", extra);
  }
  VirtualFree(text, 0, MEM_RELEASE);
}

constexpr int kThreads = 8;
constexpr int kCalls = 200;

struct worker {
  const suite* under;
  size_t length;
  char* text;
  long wrong;
};

DWORD WINAPI calls(LPVOID argument) {
  auto* mine = static_cast<worker*>(argument);
  for (int i = 0; i < kCalls; ++i) {
    if (!call_exact(*mine->under, mine->text, mine->length)) {
      ++mine->wrong;
    }
  }
  return 0;
}

void threads(tally& counts, const suite& under) {
  worker workers[kThreads];
  HANDLE handles[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    const size_t length = static_cast<size_t>(t) * 997 + 1;
    auto* text = static_cast<char*>(VirtualAlloc(nullptr, length + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    letters(text, length);
    workers[t] = {&under, length, text, 0};
  }
  for (int t = 0; t < kThreads; ++t) {
    handles[t] = CreateThread(nullptr, 0, calls, &workers[t], 0, nullptr);
    check(counts, handles[t] != nullptr, "thread started", static_cast<size_t>(t));
  }
  for (int t = 0; t < kThreads; ++t) {
    if (handles[t] != nullptr) {
      WaitForSingleObject(handles[t], INFINITE);
      CloseHandle(handles[t]);
    }
    check(counts, workers[t].wrong == 0, "many threads at once: wrong results in thread", static_cast<size_t>(t));
    VirtualFree(workers[t].text, 0, MEM_RELEASE);
  }
}

}  // namespace

extern "C" void WINAPI start() {
  tally counts{0, 0};
  suite under{LoadLibraryA("rueckgabe.dll"), nullptr};
  check(counts, under.module != nullptr, "LoadLibrary rueckgabe.dll, error", GetLastError());
  if (under.module != nullptr) {
    under.fn = reinterpret_cast<test_fn>(reinterpret_cast<void*>(GetProcAddress(under.module, "test")));
  }
  check(counts, under.fn != nullptr, "GetProcAddress test, error", GetLastError());
  if (under.fn != nullptr) {
    exports(counts, under);
    results(counts, under);
    page_ends(counts, under);
    bound(counts, under);
    threads(counts, under);
    entry_point(counts, under);
  }
  write_number(static_cast<size_t>(counts.passed));
  write_text(" passed, ");
  write_number(static_cast<size_t>(counts.failed));
  write_text(" failed\n");
  ExitProcess(counts.failed == 0 && under.fn != nullptr ? 0 : 1);
}
