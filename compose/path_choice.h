// The build's code paths (compose/path_table.txt) as a table, and the choice
// between them at run time. x86: AVX2 where the CPU and the system allow it,
// SSE2, which every x86 CPU that runs a supported Windows has, otherwise.
// ARM64 has NEON everywhere, so one path and no question. Elsewhere (host
// builds on other CPUs) one plain path. The chooser, the tests, the fuzz
// target and the benchmark all read the table; a path's own file sees only
// path_functions.h.
#pragma once

#include "path_functions.h"
#include "platform.h"
#include "result_parts.h"

#include <cstddef>

#if RUECKGABE_X86 || RUECKGABE_ARM64
#include "bytes.h"
#include "scan.h"
#endif
#if RUECKGABE_X86
#include "sse2_lanes.h"
#elif RUECKGABE_ARM64
#include "neon_lanes.h"
#endif

namespace rueckgabe {

// The baseline's answer: every CPU of the architecture runs it.
inline bool always() noexcept { return true; }

// The system's answer for one processor feature. On Windows it is a read of
// the system's shared feature table, and a system too old to know the
// feature says no.
template <DWORD Feature>
bool system_allows() noexcept {
  return IsProcessorFeaturePresent(Feature) != FALSE;
}

// The answer for a row's feature; 0, a baseline's, asks nothing.
template <DWORD Feature>
constexpr auto answer_for() noexcept {
  if constexpr (Feature == 0) {
    return &always;
  } else {
    return &system_allows<Feature>;
  }
}

// Widest first: the chooser takes the first path whose answer is yes. The
// last row is the baseline, which every CPU of the architecture has.
inline constexpr code_path kPaths[] = {
#define RUECKGABE_PATH_ROW(name, feature, width) {#name, answer_for<feature>(), scan_##name, write_##name, width},
    RUECKGABE_PATH_TABLE(RUECKGABE_PATH_ROW)
#undef RUECKGABE_PATH_ROW
};

inline constexpr std::size_t kPathCount = sizeof kPaths / sizeof kPaths[0];
inline constexpr const code_path& kBaseline = kPaths[kPathCount - 1];
static_assert(kBaseline.usable == always, "the last path must run on every CPU of its architecture");

// Short texts end before the choice of path, or a call, would pay for itself:
// the baseline's blocks scan and write them inline. The plain path has no
// blocks of its own to inline, so it takes every text whole.
#if RUECKGABE_X86 || RUECKGABE_ARM64
#if RUECKGABE_X86
using baseline_lanes = sse2_lanes;
#else
using baseline_lanes = neon_lanes;
#endif
inline constexpr std::size_t kShortText = 256;
// A short text is found within a few lines, so no group is checked here.
inline std::size_t scan_head(const char* text, std::size_t limit) noexcept {
  return scan_for_nul<baseline_lanes, false>(text, limit);
}
inline void write_baseline(char* out, const result_parts& parts) noexcept { write_with<baseline_lanes>(out, parts); }
#else
inline constexpr std::size_t kShortText = 0;
inline std::size_t scan_head(const char* /*text*/, std::size_t /*limit*/) noexcept { return 0; }
inline void write_baseline(char* out, const result_parts& parts) noexcept { kBaseline.write(out, parts); }
#endif

struct measured {
  std::size_t length;  // up to the first NUL, never more than the limit
  std::size_t path;    // the row of kPaths that scanned the text writes the result
};

// The rows are visited one by one at compile time rather than in a loop, so
// that each row's functions are called directly, never through the table.
template <std::size_t Row = 0>
inline measured scan_on_first_allowed(const char* text, std::size_t limit) noexcept {
  constexpr code_path kPath = kPaths[Row];
  if constexpr (Row + 1 < kPathCount) {
    if (!kPath.usable()) {
      return scan_on_first_allowed<Row + 1>(text, limit);
    }
  }
  return {kPath.scan(text, limit), Row};
}

// The bounded NUL scan: the head inline, and a text longer than that on the
// first path the system allows, asked afresh; the answer holds for the rest
// of the call.
inline measured measure(const char* text, std::size_t limit) noexcept {
  const std::size_t head_limit = limit < kShortText ? limit : kShortText;
  const std::size_t head = scan_head(text, head_limit);
  if (head < head_limit || head == limit) {
    return {head, kPathCount - 1};
  }
  const measured rest = scan_on_first_allowed(text + head, limit - head);
  return {head + rest.length, rest.path};
}

// Writes the parts back to back from `out`, on the path `measure` chose;
// the baseline's writing is inline.
template <std::size_t Row = 0>
inline void write_parts(char* out, const result_parts& parts, std::size_t path) noexcept {
  if constexpr (Row + 1 < kPathCount) {
    if (path != Row) {
      write_parts<Row + 1>(out, parts, path);
      return;
    }
    constexpr code_path kPath = kPaths[Row];
    kPath.write(out, parts);
  } else {
    write_baseline(out, parts);
  }
}

}  // namespace rueckgabe
