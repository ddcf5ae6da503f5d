// What the composition writes, as the copy loops see it.
#pragma once

#include <cstddef>

namespace rueckgabe {

// The result's three parts, in the order they are written: `length` bytes of
// the text, the tag, then `run` copies of the fill byte.
struct result_parts {
  const char* text;
  std::size_t length;
  const char* tag;
  std::size_t tag_size;
  char fill;
  std::size_t run;
};

}  // namespace rueckgabe
