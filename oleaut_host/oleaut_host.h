// Host stand-in for the OLE Automation byte-string allocator, so the
// composition builds and runs natively for tests, sanitizers, fuzzing and
// benchmarks. Blocks have the system's layout: the unsigned 32-bit byte count
// in the four bytes ahead of the handle and two zero bytes after the last
// byte.
#pragma once

#include <cstddef>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using UINT = unsigned int;

// With a null source the contents are left unset; the stand-in fills them
// with 0xCD so that a byte the caller forgot to write shows.
BSTR SysAllocStringByteLen(const char* source, UINT length) noexcept;
void SysFreeString(BSTR handle) noexcept;
UINT SysStringByteLen(BSTR handle) noexcept;

namespace oleaut_host {

// Refuse the k-th allocation call from now (1 is the next one) and no other;
// 0 refuses none.
void refuse_next(std::size_t k) noexcept;

// Fill new blocks with 0xCD (the default) or leave them as the heap gives
// them; benchmarks turn the fill off so it does not weigh on both sides.
void poison_new_blocks(bool on) noexcept;

// Blocks handed out and not yet released, and allocation calls made, over the
// whole process.
std::size_t live_blocks() noexcept;
std::size_t allocations() noexcept;

}  // namespace oleaut_host
