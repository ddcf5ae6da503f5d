// The SSE2 path: the baseline every x86 CPU that runs a supported Windows has.
#include "bytes.h"
#include "path.h"
#include "scan.h"
#include "sse2_lanes.h"

namespace rueckgabe {

std::size_t scan_sse2(const char* text, std::size_t limit) noexcept { return scan_for_nul<sse2_lanes>(text, limit); }

void write_sse2(char* out, const pieces& parts) noexcept { write_with<sse2_lanes>(out, parts); }

}  // namespace rueckgabe
