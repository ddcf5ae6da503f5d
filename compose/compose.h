// The body of the exported function: from a NUL-terminated text, or null, to a
// new byte string holding the text, the tag and a run of '#'.
#pragma once

#include "platform.h"

#include <cstddef>

namespace rueckgabe {

// Never more than this many input bytes are read.
inline constexpr std::size_t kScanLimit = std::size_t{1} << 24;

// " DLL R\xFC" "ckgabewert ": the u-umlaut is the single Windows-1252 byte,
// never translated. Here so that the tests' own statement of it
// (tests/support/contract.h) is checked against this one; not inline, so
// that compose.cpp keeps its own copy where the image always had it.
constexpr char kTag[] = {' ', 'D', 'L', 'L', ' ', 'R', '\xFC', 'c', 'k', 'g', 'a', 'b', 'e', 'w', 'e', 'r', 't', ' '};

// The returned byte string belongs to the caller (SysFreeString). It is whole
// or it is null: null only when storage ran out, since a result always holds
// at least the 18 tag bytes.
BSTR compose(const char* text) noexcept;

}  // namespace rueckgabe
