// The one path of host builds on other CPUs: the C library's own search,
// copy and fill.
#include "path_functions.h"

#include <cstring>

namespace rueckgabe {

std::size_t scan_plain(const char* text, std::size_t limit) noexcept {
  if (text == nullptr || limit == 0) {
    return 0;
  }
  const void* nul = std::memchr(text, 0, limit);
  return nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
}

void write_plain(char* out, const result_parts& parts) noexcept {
  if (parts.length != 0) {
    std::memcpy(out, parts.text, parts.length);
  }
  std::memcpy(out + parts.length, parts.tag, parts.tag_size);
  if (parts.run != 0) {
    std::memset(out + parts.length + parts.tag_size, parts.fill, parts.run);
  }
}

}  // namespace rueckgabe
