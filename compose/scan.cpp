#include "scan.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstring>

namespace rueckgabe {

#if defined(__i386__) || defined(__x86_64__)

// Asked afresh on every long scan, so nothing is cached between calls. On
// Windows the answer is a read of the system's shared feature table, and a
// system too old to know the feature says no.
bool avx2_usable() noexcept {
#if defined(_WIN32)
  return IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE;
#else
  return __builtin_cpu_supports("avx2") != 0;
#endif
}

namespace {
// Short texts end before the choice of scan would pay for itself.
constexpr std::size_t kShortText = 256;
}  // namespace

std::size_t bounded_length(const char* text, std::size_t limit) noexcept {
  const std::size_t head_limit = limit < kShortText ? limit : kShortText;
  const std::size_t head = scan_sse2(text, head_limit);
  if (head < head_limit || head == limit) {
    return head;
  }
  const std::size_t rest = limit - head;
  return head + (avx2_usable() ? scan_avx2(text + head, rest) : scan_sse2(text + head, rest));
}

#else

std::size_t bounded_length(const char* text, std::size_t limit) noexcept {
  if (text == nullptr || limit == 0) {
    return 0;
  }
  const void* nul = std::memchr(text, 0, limit);
  return nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
}

#endif

}  // namespace rueckgabe
