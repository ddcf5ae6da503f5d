/*
 * rueckgabe.dll: one function, test.
 *
 * test(text) returns a new byte string (a BSTR that holds bytes, not UTF-16):
 * the bytes of the NUL-terminated text (at most 16,777,216 of them), the 18
 * bytes " DLL R\xFC" "ckgabewert " (the u-umlaut is the one Windows-1252 byte
 * 0xFC), and as many '#' as the text's length held in a 16-bit signed integer
 * (none when that is zero or below). A null text counts as empty.
 *
 * The caller owns the result: read its length with SysStringByteLen and free
 * it with SysFreeString. A null result means storage ran out; a result is
 * never partial. Safe to call from any number of threads at once.
 *
 * 32-bit: stdcall (the callee removes the 4-byte argument). 64-bit: the
 * platform's one convention.
 */
#ifndef RUECKGABE_H
#define RUECKGABE_H

#include <windows.h>

#include <oleauto.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef RUECKGABE_API
#define RUECKGABE_API __declspec(dllimport)
#endif

RUECKGABE_API BSTR WINAPI test(const char* text);

#ifdef __cplusplus
}
#endif

#endif /* RUECKGABE_H */
