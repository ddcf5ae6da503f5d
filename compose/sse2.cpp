// The SSE2 path: the baseline every x86 CPU that runs a supported Windows has.
#include "bytes.h"
#include "path_functions.h"
#include "scan.h"
#include "sse2_lanes.h"

namespace rueckgabe {

static_assert(sse2_lanes::kWidth == path_width::sse2, "compose/path_table.txt gives the SSE2 row another width");

std::size_t scan_sse2(const char* text, std::size_t limit) noexcept { return scan_for_nul<sse2_lanes>(text, limit); }

void write_sse2(char* out, const result_parts& parts) noexcept { write_with<sse2_lanes>(out, parts); }

}  // namespace rueckgabe
