// The function the result cases run against: the composition itself on the
// host, the exported `test` of the loaded library on Windows. Each suite
// defines it once.
#pragma once

#include "bstr_owner.h"

namespace rueckgabe::testing {

unique_bstr call_under_test(const char* text);

}  // namespace rueckgabe::testing
