// The NEON path: every ARM64 CPU that runs Windows has it.
#include "bytes.h"
#include "neon_lanes.h"
#include "path_functions.h"
#include "scan.h"

namespace rueckgabe {

static_assert(neon_lanes::kWidth == path_width::neon, "compose/path_table.txt gives the NEON row another width");

std::size_t scan_neon(const char* text, std::size_t limit) noexcept { return scan_for_nul<neon_lanes>(text, limit); }

void write_neon(char* out, const result_parts& parts) noexcept { write_with<neon_lanes>(out, parts); }

}  // namespace rueckgabe
