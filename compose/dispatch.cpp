#include "paths.h"

#include "platform.h"

#include <cstring>

namespace rueckgabe {

#if RUECKGABE_X86

// Asked afresh on every long text, so nothing is cached between calls. On
// Windows the answer is a read of the system's shared feature table, and a
// system too old to know the feature says no.
bool avx2_usable() noexcept { return IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE; }

namespace {
// Short texts end before the choice of path would pay for itself.
constexpr std::size_t kShortText = 256;
}  // namespace

measured measure(const char* text, std::size_t limit) noexcept {
  const std::size_t head_limit = limit < kShortText ? limit : kShortText;
  const std::size_t head = scan_sse2(text, head_limit);
  if (head < head_limit || head == limit) {
    return {head, false};
  }
  const std::size_t rest = limit - head;
  const bool wide = avx2_usable();
  return {head + (wide ? scan_avx2(text + head, rest) : scan_sse2(text + head, rest)), wide};
}

void copy_bytes(char* to, const char* from, std::size_t count, bool wide) noexcept {
  if (wide) {
    copy_avx2(to, from, count);
  } else {
    copy_sse2(to, from, count);
  }
}

void fill_bytes(char* to, char value, std::size_t count, bool wide) noexcept {
  if (wide) {
    fill_avx2(to, value, count);
  } else {
    fill_sse2(to, value, count);
  }
}

#else

measured measure(const char* text, std::size_t limit) noexcept {
  if (text == nullptr || limit == 0) {
    return {0, false};
  }
  const void* nul = std::memchr(text, 0, limit);
  return {nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - text), false};
}

void copy_bytes(char* to, const char* from, std::size_t count, bool /*wide*/) noexcept {
  if (count != 0) {
    std::memcpy(to, from, count);
  }
}

void fill_bytes(char* to, char value, std::size_t count, bool /*wide*/) noexcept {
  if (count != 0) {
    std::memset(to, value, count);
  }
}

#endif

}  // namespace rueckgabe
