// What every caller sees: the result's bytes, its count and terminator, the
// input bound and the page-safety of the read. One set of cases, run on the
// host against the composition and under Windows against the loaded library.
#include "result_cases.h"

#include "abc_result.h"
#include "result_table.h"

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

namespace {

constexpr char kTag[] = RUECKGABE_TAG;
constexpr size_t kTagSize = RUECKGABE_TAG_SIZE;
constexpr size_t kInputBound = RUECKGABE_INPUT_BOUND;

// The first place where the result differs from what it must be, or `size`
// plus the two zero bytes (the whole) when it does not.
size_t first_difference(const unsigned char* bytes, const char* text, size_t length) {
  // Eight bytes at a time while they agree: the 16 MiB cases compare a lot.
  size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    unsigned long long got = 0;
    unsigned long long want = 0;
    __builtin_memcpy(&got, bytes + at, sizeof got);
    __builtin_memcpy(&want, text + at, sizeof want);
    if (got != want) {
      break;
    }
  }
  for (; at < length; ++at) {
    if (bytes[at] != static_cast<unsigned char>(text[at])) {
      return at;
    }
  }
  for (size_t i = 0; i < kTagSize; ++i) {
    if (bytes[length + i] != static_cast<unsigned char>(kTag[i])) {
      return length + i;
    }
  }
  const size_t run = rueckgabe_run_of(length);
  for (size_t i = 0; i < run; ++i) {
    if (bytes[length + kTagSize + i] != '#') {
      return length + kTagSize + i;
    }
  }
  const size_t size = length + kTagSize + run;
  if (bytes[size] != 0) {
    return size;
  }
  if (bytes[size + 1] != 0) {
    return size + 1;
  }
  return size + 2;
}

UINT count_ahead(const unsigned char* bytes) {
  return static_cast<UINT>(bytes[-4]) | static_cast<UINT>(bytes[-3]) << 8U | static_cast<UINT>(bytes[-2]) << 16U |
         static_cast<UINT>(bytes[-1]) << 24U;
}

}  // namespace

bool result_matches(BSTR result, const char* text, size_t length) {
  if (result == nullptr) {
    return false;
  }
  const size_t size = length + kTagSize + rueckgabe_run_of(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(result);
  return SysStringByteLen(result) == size && count_ahead(bytes) == size &&
         first_difference(bytes, text, length) == size + 2;
}

bool result_is(BSTR result, const char* text, size_t length, const char* what) {
  if (result == nullptr) {
    fail_check("%s: the result is null", what);
    return false;
  }
  const size_t size = length + kTagSize + rueckgabe_run_of(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(result);
  const UINT got = SysStringByteLen(result);
  bool good = ok(got == size, "%s: %u bytes, not %zu", what, got, size);
  good = ok(count_ahead(bytes) == size, "%s: the count ahead is %u, not %zu", what, count_ahead(bytes), size) && good;
  if (!good) {
    return false;
  }
  // The bytes, the tag, the run and the two zero bytes after it.
  // No byte past the block is read, even to tell a passing check.
  const size_t at = first_difference(bytes, text, length);
  return ok(at == size + 2, "%s: byte %zu of %zu is 0x%x", what, at, size,
            at < size + 2 ? static_cast<unsigned>(bytes[at]) : 0U);
}

bool call_gives(const library& under, const char* text, size_t length, const char* what) {
  BSTR result = call(under, text);
  const bool good = result_is(result, text, length, what);
  SysFreeString(result);
  return good;
}

void letters(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  text[length] = '\0';
}

void result_cases(const library& under) {
  call_gives(under, "abc", 3, "abc");
  // Held to the expected output the build states once, for the scripts'
  // checks too, rather than to this file's oracle alone.
  constexpr char kAbc[] = RUECKGABE_ABC_RESULT;
  BSTR abc = call(under, "abc");
  ok(abc != nullptr && SysStringByteLen(abc) == sizeof kAbc - 1 && sizeof kAbc - 1 == 3 + kTagSize + 3 &&
         same_bytes(abc, kAbc, sizeof kAbc - 1),
     "abc is the %u bytes of RUECKGABE_ABC_RESULT, not %u bytes", static_cast<unsigned>(sizeof kAbc - 1),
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
  if (text == nullptr) {
    fail_check("%zu bytes", longest + 1);
    return;
  }
  for (const auto& each : kRunCountEdges) {
    in_context(row, "length %zu", each.length);
    letters(text, each.length);
    BSTR result = call(under, text);
    const UINT got = result == nullptr ? 0 : SysStringByteLen(result);
    ok(got == each.length + kTagSize + each.run, "the run follows the 16-bit signed length: %u bytes", got);
    result_is(result, text, each.length, "run count edge");
    SysFreeString(result);
  }
  release(text);

  // A NUL anywhere in a long run, followed by more text: found inside a
  // group, not only in a group's last block, whatever the other bytes are.
  char* run = allocate(kGroupText + 1);
  if (run == nullptr) {
    fail_check("%zu bytes", kGroupText + 1);
    return;
  }
  for (const unsigned char value : kGroupFill) {
    in_context(row, "fill 0x%x", static_cast<unsigned>(value));
    fill(run, static_cast<char>(value), kGroupText);
    for (size_t at = kGroupNulFirst; at < kGroupNulEnd; ++at) {
      run[at] = '\0';
      BSTR result = call(under, run);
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
// alignment: every length through the short head and several groups of
// either path, then around page and run-count landmarks. A scan that loads a
// block past the NUL's page faults here.
void page_end_cases(const library& under) {
  const guarded buffer = guard_after(kPageEndLongest + 1);
  if (buffer.base == nullptr) {
    fail_check("a guarded buffer of %zu bytes", kPageEndLongest + 1);
    return;
  }
  auto one = [&](size_t length) {
    char* text = buffer.end - length - 1;
    fill(text, 'z', length);
    text[length] = '\0';
    BSTR result = call(under, text);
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
  release(buffer);
}

// 16 MiB with no NUL, or with its NUL a little or a page past the bound:
// exactly the 16 MiB come back, with no run since their low 16 bits are
// zero. From a page's start, and ending at every offset within a line of a
// no-access page, since the bound is not a page or block size and may fall
// inside the NUL's line.
void bound_cases(const library& under) {
  constexpr size_t kNoNul = 0;
  constexpr size_t kMost = kPastTheBound[sizeof kPastTheBound / sizeof kPastTheBound[0] - 1];
  char* text = allocate(kInputBound + kMost + 1);
  if (text == nullptr) {
    fail_check("%zu bytes", kInputBound + kMost + 1);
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
  if (buffer.base == nullptr) {
    fail_check("a guarded buffer of %zu bytes", kInputBound + kMost + kLineBytes);
    return;
  }
  fill(buffer.base, 'q', static_cast<size_t>(buffer.end - buffer.base));
  {
    in_context(row, "page-aligned, no NUL");
    call_gives(under, buffer.end - kInputBound, kInputBound, "takes at most the bound");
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
      call_gives(under, start, kInputBound, "takes at most the bound");
      end[-1] = 'q';
    }
  }
  release(buffer);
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

void calls(void* argument) {
  auto* mine = static_cast<worker*>(argument);
  for (int i = 0; i < kCalls; ++i) {
    BSTR result = call(*mine->under, mine->text);
    if (!result_matches(result, mine->text, mine->length)) {
      ++mine->wrong;
    }
    SysFreeString(result);
  }
}

}  // namespace

// Many threads calling at once each get their own result.
void thread_cases(const library& under) {
  worker workers[kThreads];
  void* arguments[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    const size_t length = static_cast<size_t>(t) * 997 + 1;
    char* text = allocate(length + 1);
    if (text == nullptr) {
      fail_check("%zu bytes", length + 1);
      return;
    }
    letters(text, length);
    workers[t] = {&under, length, text, 0};
    arguments[t] = &workers[t];
  }
  ok(run_in_threads(kThreads, calls, arguments), "%d threads started", kThreads);
  for (int t = 0; t < kThreads; ++t) {
    ok(workers[t].wrong == 0, "many threads at once: %d wrong results in thread %d", static_cast<int>(workers[t].wrong),
       t);
    release(workers[t].text);
  }
}

}  // namespace rueckgabe::suite
