// Answers the processor-feature question for one loaded image alone: its
// import slot for KERNEL32's IsProcessorFeaturePresent is pointed at an
// answer of ours, which passes every question on to the system and can deny
// AVX2. Nothing in the image changes but that slot of this process.
#pragma once

#include <windows.h>

namespace rueckgabe::testing {

// False when the image has no such import or the slot cannot be written.
bool answer_features_for(HMODULE module, bool deny_avx2);

// Questions the image asked since the answer was installed.
long feature_questions();

}  // namespace rueckgabe::testing
