// Host stand-in for the three platform calls the composition makes, so that it
// builds and runs natively for tests, sanitizers, fuzzing and benchmarks.
// Blocks have the system's layout: the unsigned 32-bit byte count in the four
// bytes ahead of the handle and two zero bytes after the last byte.
#pragma once

#include <cstddef>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using UINT = unsigned int;
using DWORD = unsigned int;
using BOOL = int;

inline constexpr BOOL FALSE = 0;

// With a null source the contents are left unset; the stand-in fills them
// with 0xCD so that a byte the caller forgot to write shows.
BSTR SysAllocStringByteLen(const char* source, UINT length) noexcept;
void SysFreeString(BSTR handle) noexcept;
UINT SysStringByteLen(BSTR handle) noexcept;

// What the CPU offers, as the system would answer, for the features the code
// paths' rows ask for (compose/path_table.txt); any other is answered no.
BOOL IsProcessorFeaturePresent(DWORD feature) noexcept;

namespace platform_host {

// Refuse the k-th allocation call from now (1 is the next one) and no other;
// 0 refuses none.
void refuse_next(std::size_t k) noexcept;

// Fill new blocks with 0xCD (the default) or leave them as the heap gives
// them; benchmarks turn the fill off so it does not weigh on both sides.
void poison_new_blocks(bool on) noexcept;

// Answer every feature question with no, as a system that predates them
// would, so that the narrowest code path runs; false restores the truth.
void deny_features(bool on) noexcept;
// Answer no for one feature number below 64 from now on, as a CPU without it
// would; deny_features(false) restores the truth for all.
void deny_feature(DWORD feature) noexcept;

// Blocks handed out and not yet released, and allocation calls made, over the
// whole process.
std::size_t live_blocks() noexcept;
std::size_t allocations() noexcept;

}  // namespace platform_host
