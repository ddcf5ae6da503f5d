// What every caller sees: the result's bytes, its count and terminator, the
// input bound and the page-safety of the read, from the tables the host's
// suite runs against the composition.
#include "result_table.h"
#include "suite.h"

namespace rueckgabe::suite {

using testing::kGroupFill;
using testing::kGroupNulEnd;
using testing::kGroupNulFirst;
using testing::kGroupText;
using testing::kLineBytes;
using testing::kPageEndAround;
using testing::kPageEndEvery;
using testing::kPageEndLandmarks;
using testing::kPageEndLongest;
using testing::kPastTheBound;
using testing::kRunCountEdges;

void result_cases(const library& under) {
  call_gives(under, "abc", 3, "abc");
  BSTR abc = call(under, "abc");
  ok(abc != nullptr && SysStringByteLen(abc) == 24, "abc is 24 bytes, not %u",
     abc == nullptr ? 0 : SysStringByteLen(abc));
  SysFreeString(abc);
  call_gives(under, "hello", 5, "hello");
  call_gives(under, nullptr, 0, "null is the tag alone");
  call_gives(under, "", 0, "empty is the tag alone");
  const char first_nul[] = "ab\0cd";
  call_gives(under, first_nul, 2, "stops at the first NUL");

  char every[256];
  for (int value = 1; value <= 0xFF; ++value) {
    every[value - 1] = static_cast<char>(value);
  }
  every[255] = '\0';
  call_gives(under, every, 255, "every byte value untranslated");

  BSTR first = call(under, "same");
  BSTR second = call(under, "same");
  ok(first != nullptr && second != nullptr && first != second, "each call gives a distinct block: %p, %p",
     static_cast<void*>(first), static_cast<void*>(second));
  result_is(first, "same", 4, "the first of two equal calls");
  result_is(second, "same", 4, "the second of two equal calls");
  SysFreeString(first);
  SysFreeString(second);

  BSTR earlier = call(under, "earlier");
  BSTR middle = call(under, "middle");
  SysFreeString(middle);
  BSTR later = call(under, "later");
  result_is(earlier, "earlier", 7, "freeing one leaves the earlier intact");
  result_is(later, "later", 5, "freeing one leaves the later intact");
  SysFreeString(earlier);
  SysFreeString(later);

  size_t longest = 0;
  for (const auto& each : kRunCountEdges) {
    longest = each.length > longest ? each.length : longest;
  }
  char* text = allocate(longest + 1);
  for (const auto& each : kRunCountEdges) {
    in_context(row, "length %zu", each.length);
    letters(text, each.length);
    const BSTR result = call(under, text);
    const UINT got = result == nullptr ? 0 : SysStringByteLen(result);
    ok(got == each.length + kTagSize + each.run, "the run follows the 16-bit signed length: %u bytes", got);
    result_is(result, text, each.length, "run count edge");
    SysFreeString(result);
  }
  release(text);

  // A NUL anywhere in a long run, followed by more text: found inside a
  // group, whatever the other bytes are.
  char* run = allocate(kGroupText + 1);
  for (const unsigned char value : kGroupFill) {
    in_context(row, "fill 0x%x", static_cast<unsigned>(value));
    fill(run, static_cast<char>(value), kGroupText);
    for (size_t at = kGroupNulFirst; at < kGroupNulEnd; ++at) {
      run[at] = '\0';
      const BSTR result = call(under, run);
      if (!ok(result_matches(result, run, at), "a NUL at %zu inside a group", at)) {
        result_is(result, run, at, "a NUL inside a group");
      }
      SysFreeString(result);
      run[at] = static_cast<char>(value);
    }
  }
  release(run);
}

// Texts ending right before a no-access page, short and long, at every
// alignment: a scan that loads a block past the NUL's page faults here.
void page_end_cases(const library& under) {
  const guarded buffer = guard_after(kPageEndLongest + 1);
  if (!ok(buffer.base != nullptr, "a guarded buffer of %zu bytes", kPageEndLongest + 1)) {
    return;
  }
  auto one = [&](size_t length) {
    char* text = buffer.end - length - 1;
    fill(text, 'z', length);
    text[length] = '\0';
    const BSTR result = call(under, text);
    if (!ok(result_matches(result, text, length), "a text of %zu bytes ending before a no-access page", length)) {
      result_is(result, text, length, "the same text");
    }
    SysFreeString(result);
  };
  for (size_t length = 0; length <= kPageEndEvery; ++length) {
    one(length);
  }
  for (const size_t landmark : kPageEndLandmarks) {
    for (size_t length = landmark - kPageEndAround; length <= landmark + kPageEndAround; ++length) {
      one(length);
    }
  }
  release(buffer.base);
}

// 16 MiB with no NUL, or with its NUL a little or a page past the bound:
// exactly the 16 MiB come back, with no run since their low 16 bits are
// zero. From a page's start, and ending at every offset within a line of a
// no-access page, since the bound may fall inside the NUL's line.
void bound_cases(const library& under) {
  constexpr size_t kNoNul = 0;
  constexpr size_t kMost = kPastTheBound[sizeof kPastTheBound / sizeof kPastTheBound[0] - 1];
  char* text = allocate(kInputBound + kMost + 1);
  if (!ok(text != nullptr, "%zu bytes", kInputBound + kMost + 1)) {
    return;
  }
  fill(text, 'w', kInputBound + kMost);
  for (const size_t extra : kPastTheBound) {
    in_context(row, "page-aligned, NUL %zu past the bound", extra);
    text[kInputBound + extra] = '\0';
    call_gives(under, text, kInputBound, "cut at the bound");
    text[kInputBound + extra] = 'w';
  }
  release(text);

  const guarded buffer = guard_after(kInputBound + kMost + kLineBytes);
  if (!ok(buffer.base != nullptr, "a guarded buffer of %zu bytes", kInputBound + kMost + kLineBytes)) {
    return;
  }
  fill(buffer.base, 'q', static_cast<size_t>(buffer.end - buffer.base));
  {
    in_context(row, "page-aligned, no NUL");
    call_gives(under, buffer.end - kInputBound, kInputBound, "takes at most 16 MiB");
  }
  size_t nul_places[1 + sizeof kPastTheBound / sizeof kPastTheBound[0]] = {kNoNul};
  for (size_t i = 0; i < sizeof kPastTheBound / sizeof kPastTheBound[0]; ++i) {
    nul_places[i + 1] = kPastTheBound[i];
  }
  for (const size_t nul_past : nul_places) {
    for (size_t before_page = 0; before_page < kLineBytes; ++before_page) {
      in_context(row, "NUL past the bound %zu, before the page %zu", nul_past, before_page);
      char* const end = buffer.end - before_page;
      char* const start = nul_past == kNoNul ? end - kInputBound : end - 1 - kInputBound - nul_past;
      if (nul_past != kNoNul) {
        end[-1] = '\0';
      }
      call_gives(under, start, kInputBound, "takes at most 16 MiB");
      end[-1] = 'q';
    }
  }
  release(buffer.base);
}

namespace {

constexpr int kThreads = 8;
constexpr int kCalls = 200;

struct worker {
  const library* under;
  size_t length;
  char* text;
  long wrong;
};

RUECKGABE_REALIGN DWORD WINAPI calls(LPVOID argument) {
  auto* mine = static_cast<worker*>(argument);
  for (int i = 0; i < kCalls; ++i) {
    const BSTR result = call(*mine->under, mine->text);
    if (!result_matches(result, mine->text, mine->length)) {
      ++mine->wrong;
    }
    SysFreeString(result);
  }
  return 0;
}

}  // namespace

// Many threads calling at once each get their own result.
void thread_cases(const library& under) {
  worker workers[kThreads];
  HANDLE handles[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    const size_t length = static_cast<size_t>(t) * 997 + 1;
    char* text = allocate(length + 1);
    letters(text, length);
    workers[t] = {&under, length, text, 0};
  }
  for (int t = 0; t < kThreads; ++t) {
    handles[t] = CreateThread(nullptr, 0, calls, &workers[t], 0, nullptr);
    ok(handles[t] != nullptr, "thread %d started", t);
  }
  for (int t = 0; t < kThreads; ++t) {
    if (handles[t] != nullptr) {
      WaitForSingleObject(handles[t], INFINITE);
      CloseHandle(handles[t]);
    }
    ok(workers[t].wrong == 0, "many threads at once: %d wrong results in thread %d", static_cast<int>(workers[t].wrong),
       t);
    release(workers[t].text);
  }
}

}  // namespace rueckgabe::suite
