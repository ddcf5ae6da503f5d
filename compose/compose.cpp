#include "compose.h"

#include "path_choice.h"

#include <cstdint>

namespace rueckgabe {
namespace {

constexpr char kFill[] = "#";

}  // namespace

BSTR compose(const char* text) noexcept {
  const measured text_read = measure(text, kScanLimit);
  const std::size_t length = text_read.length;

  // The run count is the length held in 16 signed bits: it wraps every 65,536
  // bytes, and a count of zero or below means no run.
  const auto count = static_cast<std::int16_t>(static_cast<std::uint16_t>(length & 0xFFFFU));
  const std::size_t run = count > 0 ? static_cast<std::size_t>(count) : 0;

  // One block of the final size: a result is whole, or null when storage ran
  // out, and nothing is left allocated either way.
  const std::size_t total = length + sizeof kTag + run;
  BSTR result = SysAllocStringByteLen(nullptr, static_cast<UINT>(total));
  if (result == nullptr) {
    return nullptr;
  }
  write_parts(reinterpret_cast<char*>(result), {text, length, kTag, sizeof kTag, kFill[0], run}, text_read.path);
  return result;
}

}  // namespace rueckgabe
