// Answers the processor-feature question for one loaded image alone: its
// import slot for KERNEL32's IsProcessorFeaturePresent is pointed at an
// answer of ours, which passes every question on to the system and can deny
// AVX2. Nothing in the image changes but that slot of this process.
#pragma once

#include <windows.h>

namespace rueckgabe::testing {

// PF_AVX2_INSTRUCTIONS_AVAILABLE as Windows numbers it, held apart from the
// headers the library is built with.
inline constexpr DWORD kAvx2Feature = 40;
// Numbers at or past the last one are counted together under it.
inline constexpr DWORD kFeatureNumbers = 128;

// False when the image has no such import or the slot cannot be written.
bool answer_features_for(HMODULE module, bool deny_avx2);

// Questions the image asked since the answer was installed: all of them, or
// those for one feature number.
long feature_questions();
long feature_questions(DWORD feature);

}  // namespace rueckgabe::testing
