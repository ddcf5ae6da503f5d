/* What every result holds, as the tests and the benchmark hold the library
 * to it: the text up to its first NUL or the bound, the tag, then one '#'
 * per unit of the length's low 16 bits read as a signed count. Plain C, for
 * the C callers too. The library's own tag (compose/compose.h) is the source:
 * the host's tests compare the two at compile time. */
#ifndef RUECKGABE_CONTRACT_H
#define RUECKGABE_CONTRACT_H

#include <stddef.h>  // NOLINT(modernize-deprecated-headers): C and C++ alike

/* The u-umlaut is the single Windows-1252 byte 0xFC, never translated. */
#define RUECKGABE_TAG \
  " DLL R\xFC"        \
  "ckgabewert "
#define RUECKGABE_TAG_SIZE (sizeof RUECKGABE_TAG - 1)
/* Never more input bytes than this are read. */
#define RUECKGABE_INPUT_BOUND 16777216U

/* The run after the tag for a text of `length` bytes. */
static inline size_t rueckgabe_run_of(size_t length) {
  const size_t low = length & 0xFFFFU;
  return low < 0x8000U ? low : 0;
}

#endif
