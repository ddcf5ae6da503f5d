// A VBA interpreter for the language the shipped module is written in, and
// nothing more: what it does not know it refuses, with the line, so the
// module cannot move outside what runs here. Strings are the system's BSTRs
// and Declares call the named DLLs, so the module meets Windows as in Office.
#pragma once

#include <stddef.h>  // NOLINT(modernize-deprecated-headers): built with no C++ library
#include <stdint.h>  // NOLINT(modernize-deprecated-headers)

namespace vba {

// The compile constants of the three hosts the module is written for.
struct host {
  bool vba7;
  bool win64;
};

enum class type : uint8_t { empty, boolean, byte, integer, long_, longlong, string, bytes, error, variant };

struct byte_array {
  int32_t lower;
  int32_t upper;
  bool dimensioned;
  uint8_t* data;
};

struct value {
  type kind;
  int64_t number;    // integers, Boolean (-1 or 0), a CVErr's number
  wchar_t* text;     // a BSTR; null is the empty String
  byte_array bytes;  // by value: assignment copies
};

// How a call ended: a VBA error is the Err it left; a refusal names the
// line and what this interpreter does not run.
enum class outcome : uint8_t { done, error, refused };

struct module;

// The module from its text (Windows-1252 bytes, as the .bas is stored).
// Null when it cannot be compiled; refusal() says why.
module* load(const char* bytes, size_t size, host where);
const char* refusal(const module* of);
int refusal_line(const module* of);

// Calls a Public (or any) procedure with arguments by value.
outcome call(module* in, const char* name, const value* arguments, int count, value* result);
long error_number(const module* of);
const char* error_description(const module* of);  // UTF-8

// What Debug.Print printed since the last call to this, one line each,
// UTF-8; also written to standard output, each line marked.
const char* printed(module* of);

// Grants the next `requests` requests for an array's storage and refuses
// the rest with error 7, as VBA when memory runs out; -1 grants all.
void limit_storage(module* in, int32_t requests);

// Names of DLL functions a Declare cannot find here, as on a Windows
// without them (error 453).
void hide_export(module* in, const char* name);

// Lines: those that hold a statement that runs, and those that ran.
int line_count(const module* of);
bool executable(const module* of, int line);
bool ran(const module* of, int line);
const char* line_text(const module* of, int line);  // UTF-8, trimmed

// Values for arguments and for reading results.
value string_value(const wchar_t* text, size_t length);
value long_value(int32_t number);
value boolean_value(bool truth);
value bytes_value(const uint8_t* data, int32_t size);  // size < 0: undimensioned
// The value as text for comparing in tables: "Integer 5", "String abc"
// (UTF-8), "Byte() 61 62", "Error 2015", "Boolean True".
const char* shown(const value& what);

}  // namespace vba
