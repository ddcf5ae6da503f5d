// The body of the exported function: from a NUL-terminated text, or null, to a
// new byte string holding the text, the tag and a run of '#'.
#pragma once

#include "platform.h"

#include <cstddef>

namespace rueckgabe {

// Never more than this many input bytes are read.
inline constexpr std::size_t kScanLimit = std::size_t{1} << 24;

// The returned byte string belongs to the caller (SysFreeString). It is whole
// or it is null: null only when storage ran out, since a result always holds
// at least the 18 tag bytes.
BSTR compose(const char* text) noexcept;

}  // namespace rueckgabe
