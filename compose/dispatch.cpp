// The system's answer on x86, where the choice between the paths is inline
// (paths.h); nothing on ARM64, whose one path is inline too; plain C library
// calls on other host CPUs.
#include "paths.h"

#include "platform.h"

#if !RUECKGABE_X86 && !RUECKGABE_ARM64
#include <cstring>
#endif

namespace rueckgabe {

#if RUECKGABE_X86

// Asked afresh on every long text, so nothing is cached between calls. On
// Windows the answer is a read of the system's shared feature table, and a
// system too old to know the feature says no.
bool avx2_usable() noexcept { return IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE; }

#elif !RUECKGABE_ARM64

measured measure(const char* text, std::size_t limit) noexcept {
  if (text == nullptr || limit == 0) {
    return {0, false};
  }
  const void* nul = std::memchr(text, 0, limit);
  return {nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - text), false};
}

void write_pieces(char* out, const pieces& parts, bool /*wide*/) noexcept {
  if (parts.length != 0) {
    std::memcpy(out, parts.text, parts.length);
  }
  std::memcpy(out + parts.length, parts.tag, parts.tag_size);
  if (parts.run != 0) {
    std::memset(out + parts.length + parts.tag_size, parts.fill, parts.run);
  }
}

#endif

}  // namespace rueckgabe
