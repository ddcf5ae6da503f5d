// The built library as its callers meet it: the export, the calling
// convention, the entry point and threads. The shared result cases run
// against it through the same loaded module.
#include "library.h"
#include "avx2_trap.h"
#include "expected.h"
#include "feature_answer.h"
#include "forced_path.h"
#include "under_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace rueckgabe::testing {
namespace {

HMODULE loaded() {
  static const unique_library module = load_library();
  return module.get();
}

}  // namespace

unique_bstr call_under_test(const char* text) {
  static const test_fn fn = find_test(loaded());
  return unique_bstr(fn(text));
}

bool force_path(forced_path path) {
  const bool sse2 = path == forced_path::sse2;
  return answer_features_for(loaded(), sse2) && (!sse2 || trap_avx2_path(loaded()));
}

namespace {

TEST(exports, name_and_ordinal_one_give_the_same_function) {
  ASSERT_NE(loaded(), nullptr) << "LoadLibrary failed: " << GetLastError();
  const FARPROC by_name = GetProcAddress(loaded(), "test");
  const FARPROC by_ordinal = GetProcAddress(loaded(), MAKEINTRESOURCEA(1));
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name, by_ordinal);
  for (const char* other : {"_test@4", "test@4", "_test", "Test", "DllMain"}) {
    EXPECT_EQ(GetProcAddress(loaded(), other), nullptr) << other;
  }
  EXPECT_EQ(GetProcAddress(loaded(), MAKEINTRESOURCEA(2)), nullptr);
}

TEST(exports, directory_lists_one_function_under_one_name) {
  const IMAGE_EXPORT_DIRECTORY* directory = exports_of(loaded());
  const auto* base = reinterpret_cast<const char*>(loaded());
  EXPECT_EQ(directory->Base, 1U);
  EXPECT_EQ(directory->NumberOfFunctions, 1U);
  ASSERT_EQ(directory->NumberOfNames, 1U);
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  EXPECT_STREQ(base + names[0], "test");
  const auto* ordinals = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
  EXPECT_EQ(ordinals[0], 0U);
  EXPECT_STREQ(base + directory->Name, "rueckgabe.dll");
}

// The feature question reaches the answer this suite installed: once for a
// text past the short head, never for a short one, and only ever for AVX2.
TEST(code_path, long_texts_ask_the_answer_this_suite_installed) {
  const std::string text(1000, 'p');
  const long before = feature_questions();
  const long before_avx2 = feature_questions(kAvx2Feature);
  EXPECT_EQ(bytes_of(call_under_test(text.c_str())), expected_result(text.c_str()));
  EXPECT_EQ(feature_questions() - before, 1);
  EXPECT_EQ(bytes_of(call_under_test("abc")), expected_result("abc"));
  EXPECT_EQ(feature_questions() - before, 1);
  EXPECT_EQ(feature_questions(kAvx2Feature) - before_avx2, 1) << "a feature other than AVX2 (40) was asked for";
  EXPECT_EQ(feature_questions(), feature_questions(kAvx2Feature)) << "since the suite began";
}

#if defined(__i386__)
struct stdcall_probe {
  std::uintptr_t before;
  std::uintptr_t after;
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

// Short texts stay in the head; the longer ones run the vector loops of the
// scan, the copy and the fill, where a misaligned stack would fault on an
// aligned spill.
TEST(calling_convention, callee_removes_its_four_byte_argument) {
  const test_fn fn = find_test(loaded());
  for (const std::size_t length : {std::size_t{3}, std::size_t{1000}, std::size_t{70'000}}) {
    const std::string text(length, 's');
    const std::string want = expected_result(text.c_str());
    for (const stdcall_probe& probe : {call_by_hand<0>(fn, text.c_str()), call_by_hand<4>(fn, text.c_str()),
                                       call_by_hand<8>(fn, text.c_str()), call_by_hand<12>(fn, text.c_str())}) {
      EXPECT_EQ(probe.after, probe.before) << "length " << length;
      const unique_bstr owned(probe.result);
      EXPECT_EQ(bytes_of(owned), want) << "length " << length;
    }
  }
}
#endif

// The entry point named in the image header answers every reason with TRUE,
// and the library works on afterwards.
TEST(entry_point, answers_every_reason_with_true) {
  const entry_fn entry = entry_of(loaded());
  const auto module = reinterpret_cast<HINSTANCE>(loaded());
  for (const DWORD reason :
       std::initializer_list<DWORD>{DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH,
                                    DWORD{4}, DWORD{0x7FFFFFFF}, DWORD{0xFFFFFFFF}}) {
    EXPECT_EQ(entry(module, reason, nullptr), TRUE) << "reason " << reason;
    EXPECT_EQ(entry(module, reason, reinterpret_cast<LPVOID>(1)), TRUE) << "reason " << reason;
  }
  EXPECT_EQ(bytes_of(call_under_test("abc")),
            "abc DLL R\xFC"
            "ckgabewert ###");
}

// Thread start and end reach the entry point while the library is loaded;
// neither they nor calls from the short-lived threads disturb anything.
TEST(threads, starting_and_ending_while_loaded_has_no_effect) {
  ASSERT_NE(loaded(), nullptr);
  const unique_bstr before = call_under_test("before");
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([t] {
        if (t % 2 == 0) {
          EXPECT_EQ(bytes_of(call_under_test("x")),
                    "x DLL R\xFC"
                    "ckgabewert #");
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  EXPECT_EQ(bytes_of(before),
            "before DLL R\xFC"
            "ckgabewert ######");
}

}  // namespace
}  // namespace rueckgabe::testing
