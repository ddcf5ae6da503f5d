// The library suite: one program that every Windows build makes with its own
// compiler and runs against its own rueckgabe.dll, loaded from the program's
// folder as any caller loads it. It links only the system's DLLs (msvcrt.dll
// for the C library's string and memory functions), so it runs where no
// compiler's C or C++ runtime exists for the target.
//
// RUECKGABE_TEST_PATH names the code path it holds the library to
// (path_rows.h): unset or "system" leaves the system's answer to the feature
// question; a row's name answers "no" for the library alone to the features
// of every row above it and traps their code, so that path runs on any CPU
// and the wider ones provably do not.
#include "suite.h"

#include "feature_answer.h"
#include "path_rows.h"
#include "path_trap.h"

namespace rueckgabe::suite {

test_fn find_test(HMODULE module) {
  return reinterpret_cast<test_fn>(reinterpret_cast<void*>(GetProcAddress(module, "test")));
}

const IMAGE_NT_HEADERS* headers_of(HMODULE module) {
  const auto* base = reinterpret_cast<const char*>(module);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

BSTR call(const library& under, const char* text) {
  const BSTR result = under.fn(text);
  heap_is_sound("a call of test");
  return result;
}

char* allocate(size_t size) {
  return static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void release(void* at) {
  if (at != nullptr) {
    VirtualFree(at, 0, MEM_RELEASE);
  }
}

namespace {

struct thread_start {
  void (*body)(void*);
  void* argument;
};

RUECKGABE_REALIGN DWORD WINAPI run_body(LPVOID argument) {
  const auto* start = static_cast<const thread_start*>(argument);
  start->body(start->argument);
  return 0;
}

}  // namespace

bool run_in_threads(int count, void (*body)(void*), void* const* arguments) {
  constexpr int kMost = 64;
  thread_start starts[kMost];
  HANDLE handles[kMost];
  bool all = count <= kMost;
  const int started = all ? count : 0;
  for (int t = 0; t < started; ++t) {
    starts[t] = {body, arguments[t]};
    handles[t] = CreateThread(nullptr, 0, run_body, &starts[t], 0, nullptr);
    all = handles[t] != nullptr && all;
  }
  for (int t = 0; t < started; ++t) {
    if (handles[t] != nullptr) {
      WaitForSingleObject(handles[t], INFINITE);
      CloseHandle(handles[t]);
    }
  }
  return all;
}

namespace {

int path_from_environment() {
  char name[testing::kNameRoom];
  const DWORD size = GetEnvironmentVariableA("RUECKGABE_TEST_PATH", name, sizeof name);
  if (size >= sizeof name) {
    return testing::kNoSuchPath;
  }
  return testing::forced_row(size == 0 ? nullptr : name);
}

// The answer to the feature question, installed in the loaded library's
// import slot where there is a question (more than one row): the rows above
// the forced one denied and their code trapped.
bool force_path(HMODULE module, int row) {
  if (testing::kRows.count == 1) {
    return true;
  }
  unsigned long denied[testing::kMostRows];
  const char* names[testing::kMostRows];
  int above = 0;
  for (; above < row; ++above) {
    denied[above] = testing::kRows.rows[above].feature;
    names[above] = testing::kRows.rows[above].name;
  }
  return testing::answer_features_for(module, denied, above) &&
         (above == 0 || testing::trap_paths(module, names, above));
}

// Whether the group loads the library itself, before the suite holds it
// loaded for the rest (which is when the code path is forced).
enum class load { own, suite };

struct group {
  const char* name;
  load loads;
  void (*cases)(const library&);
};

// The groups, in the order a whole run takes them. Every one runs on every
// architecture: one that does not apply to a build says so from inside, with
// the fact of the build that makes it so as its check (left_out), rather
// than a list of architectures here that could lose one unnoticed.
// tests/shell/CMakeLists.txt reads this table as written, one row a line,
// and registers a test for each row (the suite-loaded ones again on each
// narrower code path, forced); each test runs its group alone: `library_suite
// NAME`. `--list` prints the rows, which a test holds to the tests CTest has
// and to the groups the sources hold.
constexpr group kGroups[] = {
    {"loader_cases", load::own, loader_cases},
    {"fault_cases", load::own, fault_cases},
    {"export_cases", load::suite, export_cases},
    {"path_cases", load::suite, path_cases},
    {"result_cases", load::suite, result_cases},
    {"page_end_cases", load::suite, page_end_cases},
    {"bound_cases", load::suite, bound_cases},
    {"thread_cases", load::suite, thread_cases},
    {"thread_start_cases", load::suite, thread_start_cases},
    {"calling_convention_cases", load::suite, calling_convention_cases},
    {"entry_point_cases", load::suite, entry_point_cases},
    {"caller_view_cases", load::suite, caller_view_cases},
    {"version_cases", load::suite, version_cases},
};

const group* group_named(const char* name) {
  for (const group& row : kGroups) {
    if (same_text(row.name, name)) {
      return &row;
    }
  }
  return nullptr;
}

// Loads the library for the groups that take it, on the path the
// environment names; false, having said why, when it cannot.
bool load_library(library& under, int path) {
  under.module = LoadLibraryW(library_name());
  if (!ok(under.module != nullptr, "LoadLibrary rueckgabe.dll: error %u", static_cast<unsigned>(GetLastError()))) {
    return false;
  }
  under.fn = find_test(under.module);
  if (!ok(under.fn != nullptr, "GetProcAddress test: error %u", static_cast<unsigned>(GetLastError()))) {
    return false;
  }
  if (path == testing::kNoSuchPath || !force_path(under.module, path)) {
    trace("cannot force the code path named by RUECKGABE_TEST_PATH");
    return false;
  }
  if (path == testing::kSystemsChoice) {
    trace("code path: system's choice");
  } else {
    trace("code path: %s forced", testing::kRows.rows[path].name);
  }
  return true;
}

// Runs one group, loading the library first for a group that takes it.
bool run_group(const group& row, library& under, int path) {
  if (row.loads == load::suite && under.module == nullptr && !load_library(under, path)) {
    return false;
  }
  const library none{nullptr, nullptr};
  begin_group();
  row.cases(row.loads == load::suite ? under : none);
  ran_whole(row.name);
  return true;
}

// No argument: every group in turn. `--list`: the table's rows, each with
// who loads the library for it. Otherwise the groups named.
unsigned run() {
  arguments given = program_arguments();
  char word[64];
  const int path = path_from_environment();
  library under{nullptr, nullptr};
  if (!next_argument(given, word)) {
    for (const group& row : kGroups) {
      if (!run_group(row, under, path)) {
        finish();
        return 2;
      }
    }
    return finish();
  }
  if (same_text(word, "--list")) {
    for (const group& row : kGroups) {
      trace("%s %s", row.name, row.loads == load::suite ? "suite" : "own");
    }
    return 0;
  }
  do {
    const group* row = group_named(word);
    if (row == nullptr) {
      trace("%s: no group of that name (--list names the groups)", word);
      return 2;
    }
    if (!run_group(*row, under, path)) {
      finish();
      return 2;
    }
  } while (next_argument(given, word));
  return finish();
}

}  // namespace
}  // namespace rueckgabe::suite

// The program's entry point, with no C runtime start-up ahead of it.
extern "C" RUECKGABE_REALIGN void start() {
#if defined(_M_ARM64EC)
  // Wine 10.0's own fault: in an ARM64EC process, unwinding to an __except
  // handler (RtlRestoreContext) walks the TEB's exception list, an x86
  // frame chain, until its end marker ~0; Wine leaves the list null, and the
  // walk overflows the stack. The end marker, as Windows has it, avoids it.
  // The TEB begins with its NT_TIB.
  reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ExceptionList =
      reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(~ULONG_PTR{0});
#endif
  ExitProcess(rueckgabe::suite::run());
}
