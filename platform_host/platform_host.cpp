#include "platform_host.h"

#include <path_table.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Test double state: which call is refused, how many blocks are out, and
// whether feature questions are answered truthfully.
std::atomic<std::size_t> refuse_at{0};
std::atomic<std::size_t> made{0};
std::atomic<std::size_t> live{0};
std::atomic<bool> poison{true};
std::atomic<bool> deny{false};
std::atomic<std::uint64_t> denied{0};  // one bit per feature number below 64

constexpr std::size_t kHeader = sizeof(std::uint32_t);
constexpr std::size_t kTrailer = sizeof(OLECHAR);

}  // namespace

BSTR SysAllocStringByteLen(const char* source, UINT length) noexcept {
  // Numbers start at 1, so a stored refusal of 0 matches no call. Refused calls are counted as
  // well.
  const std::size_t call = made.fetch_add(1) + 1;
  if (call == refuse_at.load()) {
    return nullptr;
  }
  // A count that cannot stand in 32 bits with its header is refused, as the
  // system does.
  if (length > UINT{0x7FFFFFFF} - kHeader - kTrailer) {
    return nullptr;
  }
  // The largest length that gets here is 0x7FFFFFF9, which makes 0x7FFFFFFF bytes in all, so the
  // sum fits even a 32-bit size_t.
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + length + kTrailer));
  if (block == nullptr) {
    return nullptr;
  }
  const std::uint32_t count = length;
  std::memcpy(block, &count, kHeader);
  unsigned char* bytes = block + kHeader;
  if (source != nullptr) {
    std::memcpy(bytes, source, length);
  } else if (poison.load(std::memory_order_relaxed)) {
    std::memset(bytes, 0xCD, length);
  }
  std::memset(bytes + length, 0, kTrailer);
  live.fetch_add(1);
  return reinterpret_cast<BSTR>(bytes);
}

void SysFreeString(BSTR handle) noexcept {
  if (handle == nullptr) {
    return;
  }
  live.fetch_sub(1);
  std::free(reinterpret_cast<unsigned char*>(handle) - kHeader);
}

UINT SysStringByteLen(BSTR handle) noexcept {
  if (handle == nullptr) {
    return 0;
  }
  std::uint32_t count = 0;
  std::memcpy(&count, reinterpret_cast<const unsigned char*>(handle) - kHeader, kHeader);
  return count;
}

// The CPU is asked for the features of the build's rows
// (compose/path_table.txt) by their compilers' names; every other is no.
BOOL IsProcessorFeaturePresent(DWORD feature) noexcept {
  if (deny.load(std::memory_order_relaxed) || feature >= 64 ||
      (denied.load(std::memory_order_relaxed) >> feature & 1U) != 0) {
    return FALSE;
  }
#define RUECKGABE_ASK_CPU(name, asked, cpu)              \
  if (feature == (asked)) {                              \
    return __builtin_cpu_supports(cpu) != 0 ? 1 : FALSE; \
  }
  RUECKGABE_ASKED_PATHS(RUECKGABE_ASK_CPU)
#undef RUECKGABE_ASK_CPU
  return FALSE;
}

namespace platform_host {

// After 7 calls, k = 2 stores 9: call 8 succeeds, call 9 fails, and later calls pass without a
// reset.
void refuse_next(std::size_t k) noexcept { refuse_at.store(k == 0 ? 0 : made.load() + k); }

void poison_new_blocks(bool on) noexcept { poison.store(on); }

void deny_features(bool on) noexcept {
  // Turning this on leaves the per-feature bits alone; only turning it off clears them.
  deny.store(on);
  if (!on) {
    denied.store(0);
  }
}

void deny_feature(DWORD feature) noexcept {
  if (feature < 64) {
    denied.fetch_or(std::uint64_t{1} << feature);
  }
}

std::size_t live_blocks() noexcept { return live.load(); }
std::size_t allocations() noexcept { return made.load(); }

}  // namespace platform_host
