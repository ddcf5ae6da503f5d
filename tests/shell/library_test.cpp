// The built library as its callers meet it: the export, the image it comes
// in, the feature question, the calling convention, the entry point and
// threads.
#include "feature_answer.h"
#include "path_rows.h"
#include "suite.h"

namespace rueckgabe::suite {

namespace {

// The build's row of package/architectures names its machine. An ARM64EC
// process sees the EC view of an ARM64X image, whose machine the loader's
// fixups make x64's.
#if defined(_M_ARM64EC)
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD kMachine = RUECKGABE_PE_MACHINE;
#endif

}  // namespace

void export_cases(const library& under) {
  // run() found test by name before any case.
  ok(reinterpret_cast<void*>(GetProcAddress(under.module, MAKEINTRESOURCEA(1))) == reinterpret_cast<void*>(under.fn),
     "name and ordinal 1 give the same function");
  ok(GetProcAddress(under.module, MAKEINTRESOURCEA(2)) == nullptr, "nothing at ordinal 2");
  const char* const others[] = {"_test@4", "test@4", "_test", "Test", "DllMain"};
  for (const char* other : others) {
    ok(GetProcAddress(under.module, other) == nullptr, "no export named %s", other);
  }

  const auto* base = reinterpret_cast<const char*>(under.module);
  const IMAGE_NT_HEADERS* nt = headers_of(under.module);
  ok(nt->FileHeader.Machine == kMachine, "the image's machine is 0x%x, not this program's 0x%x",
     static_cast<unsigned>(nt->FileHeader.Machine), static_cast<unsigned>(kMachine));
  const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      base + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
  ok(directory->Base == 1, "ordinal base %u, not 1", static_cast<unsigned>(directory->Base));
  ok(directory->NumberOfFunctions == 1, "%u exported functions, not 1",
     static_cast<unsigned>(directory->NumberOfFunctions));
  if (!ok(directory->NumberOfNames == 1, "%u exported names, not 1", static_cast<unsigned>(directory->NumberOfNames))) {
    return;
  }
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  ok(same_text(base + names[0], "test"), "the exported name is %s, not test", base + names[0]);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
  ok(ordinals[0] == 0, "the name's ordinal index is %u, not 0", static_cast<unsigned>(ordinals[0]));
  ok(same_text(base + directory->Name, "rueckgabe.dll"), "the directory names %s, not rueckgabe.dll",
     base + directory->Name);
}

// The questions the rows above the baseline ask, by the build's rows.
long row_questions() {
  long asked = 0;
  for (int row = 0; row + 1 < testing::kRows.count; ++row) {
    asked += testing::feature_questions(testing::kRows.rows[row].feature);
  }
  return asked;
}

// The feature question reaches the answer this suite installed: for a text
// past the short head once per row tried before the one that runs (at least
// once, at most once per row above the baseline), never for a short one, and
// only ever for the rows' own features.
void path_cases(const library& under) {
  if (testing::kRows.count == 1) {
    // An image that imports the question has no slot to answer it in.
    left_out(!testing::answer_features_for(under.module, nullptr, 0),
             "one code path here, and the image asks no feature question");
    return;
  }
  constexpr size_t kLong = 1000;
  char* text = allocate(kLong + 1);
  fill(text, 'p', kLong);
  const long before = testing::feature_questions();
  call_gives(under, text, kLong, "a long text");
  const long asked = testing::feature_questions() - before;
  ok(asked >= 1 && asked <= testing::kRows.count - 1, "a long text asked %d times, not 1 to %d",
     static_cast<int>(asked), testing::kRows.count - 1);
  call_gives(under, "abc", 3, "a short text");
  ok(testing::feature_questions() - before == asked, "a short text asked too");
  ok(testing::feature_questions() == row_questions(),
     "since the suite began, %d questions, %d of them for the rows' features",
     static_cast<int>(testing::feature_questions()), static_cast<int>(row_questions()));
  release(text);
}

#if defined(__i386__)
namespace {

struct stdcall_probe {
  ULONG_PTR before;
  ULONG_PTR after;
  BSTR result;
};

// Calls `fn` by hand with the stack first moved down by `Offset` bytes, as a
// 32-bit caller may leave it off 16-byte alignment, and reads the stack
// pointer before the argument is pushed and after the call returns.
template <unsigned Offset>
stdcall_probe call_by_hand(test_fn fn, const char* text) {
  stdcall_probe probe{};
  void* target = reinterpret_cast<void*>(fn);
  __asm__ volatile(
      "movl %%esp, %0\n\t"
      "subl %4, %%esp\n\t"
      "pushl %3\n\t"
      "call *%2\n\t"
      "movl %%esp, %1\n\t"
      "addl %4, %1\n\t"
      "movl %0, %%esp"
      : "=&b"(probe.before), "=&S"(probe.after), "+a"(target)
      : "D"(text), "i"(Offset)
      : "ecx", "edx", "memory", "cc");
  probe.result = static_cast<BSTR>(target);
  return probe;
}

}  // namespace
#endif

// The callee removes its four-byte argument. Short texts stay in the head;
// the longer ones run the vector loops of the scan, the copy and the fill,
// where a misaligned stack would fault on an aligned spill.
void calling_convention_cases(const library& under) {
#if defined(__i386__)
  char* text = allocate(70'000 + 1);
  const size_t lengths[] = {3, 1000, 70'000};
  for (const size_t length : lengths) {
    fill(text, 's', length);
    text[length] = '\0';
    const stdcall_probe probes[] = {call_by_hand<0>(under.fn, text), call_by_hand<4>(under.fn, text),
                                    call_by_hand<8>(under.fn, text), call_by_hand<12>(under.fn, text)};
    heap_is_sound("after the calls by hand");
    unsigned offset = 0;
    for (const stdcall_probe& probe : probes) {
      in_context(row, "length %zu, stack off by %u", length, offset);
      ok(probe.after == probe.before, "the stack pointer moved by %d", static_cast<int>(probe.after - probe.before));
      result_is(probe.result, text, length, "called by hand");
      SysFreeString(probe.result);
      offset += 4;
    }
  }
  release(text);
#else
  left_out(headers_of(under.module)->FileHeader.Machine != IMAGE_FILE_MACHINE_I386,
           "one calling convention on 64-bit Windows, and the image is not a 32-bit one");
#endif
}

// The entry point named in the image header answers every reason with TRUE,
// and the library works on afterwards.
void entry_point_cases(const library& under) {
  const auto entry = reinterpret_cast<entry_fn>(reinterpret_cast<ULONG_PTR>(under.module) +
                                                headers_of(under.module)->OptionalHeader.AddressOfEntryPoint);
  const auto module = reinterpret_cast<HINSTANCE>(under.module);
  const DWORD reasons[] = {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH, 4,
                           0x7FFFFFFF,         0xFFFFFFFF};
  for (const DWORD reason : reasons) {
    ok(entry(module, reason, nullptr) == TRUE, "the entry point answers TRUE, reason 0x%x",
       static_cast<unsigned>(reason));
    ok(entry(module, reason, reinterpret_cast<LPVOID>(1)) == TRUE,
       "the entry point answers TRUE with a reserved pointer, reason 0x%x", static_cast<unsigned>(reason));
  }
  call_gives(under, "abc", 3, "abc after the entry point's calls");
}

namespace {

// An even-numbered short-lived thread calls the library; the others only
// start and end.
struct starter {
  const library* under;
  int number;
};

RUECKGABE_REALIGN DWORD WINAPI start_and_end(LPVOID argument) {
  const auto* mine = static_cast<const starter*>(argument);
  if (mine->number % 2 == 0) {
    call_gives(*mine->under, "x", 1, "x from a short-lived thread");
  }
  return 0;
}

}  // namespace

// Thread start and end reach the entry point while the library is loaded;
// neither they nor calls from the short-lived threads disturb anything.
void thread_start_cases(const library& under) {
  const BSTR before = call(under, "before");
  constexpr int kRounds = 20;
  constexpr int kThreads = 8;
  for (int round = 0; round < kRounds; ++round) {
    starter starters[kThreads];
    HANDLE handles[kThreads];
    for (int t = 0; t < kThreads; ++t) {
      starters[t] = {&under, t};
      handles[t] = CreateThread(nullptr, 0, start_and_end, &starters[t], 0, nullptr);
      ok(handles[t] != nullptr, "round %d: thread %d started", round, t);
    }
    for (int t = 0; t < kThreads; ++t) {
      if (handles[t] != nullptr) {
        WaitForSingleObject(handles[t], INFINITE);
        CloseHandle(handles[t]);
      }
    }
  }
  result_is(before, "before", 6, "a result from before the threads");
  SysFreeString(before);
}

}  // namespace rueckgabe::suite
