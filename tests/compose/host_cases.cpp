// The result cases on the host: the harness's checks as GoogleTest
// failures, and the interface of result_cases.h over the composition and
// the host's memory and threads. Each group is one test.
#include "compose.h"
#include "result_cases.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace rueckgabe::suite {

// Empty because the composition is linked in directly: call() needs no handle or function pointer
// from it.
struct library {};

namespace {

constexpr int kDepth = 4;

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the
// harness's context stack, pushed and popped by the main thread alone.
std::string contexts[kDepth];
// Counts every open context, including those too deep to be stored, so it may exceed kDepth.
int depth = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

__attribute__((format(printf, 1, 0))) std::string formatted(const char* format, std::va_list args) {
  // Longer messages are cut to 1023 characters; vsnprintf still terminates them.
  char text[1024];
  (void)std::vsnprintf(text, sizeof text, format, args);
  return text;
}

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace

// NOLINTNEXTLINE(cert-dcl50-cpp): the harness's printf-style checks
bool check(const char* file, int line, bool good, const char* format, ...) {
  // A passing check returns before any text is built, which keeps checks inside long loops cheap.
  if (good) {
    return true;
  }
  std::va_list args;
  va_start(args, format);
  std::string text;
  // Both bounds matter: with five contexts open, only the four stored ones may be read.
  for (int i = 0; i < depth && i < kDepth; ++i) {
    text += contexts[i] + ": ";
  }
  text += formatted(format, args);
  va_end(args);
  // Records a failure without ending the test; the false result leaves it to the caller whether to
  // go on.
  ADD_FAILURE_AT(file, line) << text;
  return false;
}

// NOLINTNEXTLINE(cert-dcl50-cpp)
bool push_context(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  if (depth < kDepth) {
    contexts[depth] = formatted(format, args);
  }
  va_end(args);
  // Goes up even when the text was dropped, so that each pop_context() still undoes exactly one
  // push.
  ++depth;
  return true;
}

void pop_context() { --depth; }

void fill(char* to, char value, size_t size) { std::memset(to, value, size); }
bool same_bytes(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

BSTR call(const library& /*under*/, const char* text) { return compose(text); }

char* allocate(size_t size) {
  const std::size_t page = page_size();
  // The size is rounded up to whole pages because aligned_alloc wants a multiple of the alignment:
  // with 4096-byte pages, 5000 becomes 8192. Only the requested bytes are zeroed below.
  void* at = std::aligned_alloc(page, (size + page - 1) / page * page);
  if (at != nullptr) {
    std::memset(at, 0, size);
  }
  return static_cast<char*>(at);
}

void release(void* at) { std::free(at); }

// Needs count entries in arguments. All threads are joined before the return, so the arguments may
// live on the caller's stack.
bool run_in_threads(int count, void (*body)(void*), void* const* arguments) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    threads.emplace_back(body, arguments[t]);
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return true;
}

namespace {

constexpr library kComposition{};

TEST(results, result_cases) { result_cases(kComposition); }
TEST(results, page_end_cases) { page_end_cases(kComposition); }
TEST(results, bound_cases) { bound_cases(kComposition); }
TEST(results, thread_cases) { thread_cases(kComposition); }

}  // namespace
}  // namespace rueckgabe::suite
