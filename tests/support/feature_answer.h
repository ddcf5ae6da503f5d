// Answers the processor-feature question for one loaded image alone: its
// import slot for KERNEL32's IsProcessorFeaturePresent is pointed at an
// answer of ours, which passes every question on to the system and can deny
// the features of the code paths a test program denies. Nothing in the image
// changes but that slot of this process.
#pragma once

#include <windows.h>

namespace rueckgabe::testing {

// Numbers at or past the last one are counted together under it.
inline constexpr DWORD kFeatureNumbers = 128;
// The most features one answer denies.
inline constexpr int kMostDenied = 8;

// Denies the `count` features listed (none when zero). False when the image
// has no such import or the slot cannot be written.
bool answer_features_for(HMODULE module, const unsigned long* denied, int count);

// Questions the image asked since the answer was installed: all of them, or
// those for one feature number.
long feature_questions();
long feature_questions(DWORD feature);

}  // namespace rueckgabe::testing
