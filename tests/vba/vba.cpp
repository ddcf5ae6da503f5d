// The interpreter of vba.h. Compiled once per module: each logical line to
// its statements, each procedure to a flat list of steps with jumps, so
// that On Error GoTo, Exit and the blocks need no recursion of statements.
// Names are resolved when a step runs; an unknown one is refused there, and
// every line of the module runs in the tests, so none goes unseen.
#include "vba.h"

#include <windows.h>

#include <oleauto.h>
#include <string.h>  // NOLINT(modernize-deprecated-headers): msvcrt.dll's

#include "guarded_buffer.h"

namespace vba {
namespace {

// The memory comes zeroed, and the code leans on that: counts start at 0, pointers at null, and
// copied texts find their closing zero already there. A request for no bytes becomes one byte, so
// an empty array still has an address of its own. The interpreter gives none of it back, so
// pointers into a table outlive the table's growth.
void* allocate(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size == 0 ? 1 : size); }

// No constructor runs, so a type made this way has to be meaningful with its bytes all zero. For a
// value that means kind Empty, number 0 and a null text.
template <typename T>
T* allocate_of(size_t count) {
  return static_cast<T*>(allocate(sizeof(T) * count));
}

// ASCII letters fold; VBA's names are ASCII here.
wchar_t folded(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

// Names compare without regard to case, as VBA's do: a variable declared as Result is found again
// under result.
bool same_name(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// Compares a name of the module with one of the interpreter's own ASCII words, without widening
// the word first.
bool same_name(const wchar_t* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (folded(*a) != folded(static_cast<wchar_t>(static_cast<unsigned char>(*b)))) {
      return false;
    }
  }
  // Both have to end together, or a prefix would match: "Long" against "longptr" leaves the loop
  // at the end of the first and is refused here.
  return *a == 0 && *b == 0;
}

// The size is in code units and the source needs no terminator, so a piece can be cut straight
// from a line. The extra unit is the closing zero, which the zeroed allocation supplies.
wchar_t* wide_copy(const wchar_t* from, size_t size) {
  auto* to = allocate_of<wchar_t>(size + 1);
  memcpy(to, from, size * sizeof(wchar_t));
  return to;
}

// A growing UTF-8 text.
struct text_out {
  // Null until the first put, which makes a buffer even for an empty text. Callers that hand this
  // pointer out as a string rely on such a put having run.
  char* data;
  // Bytes written so far, without the closing zero that put keeps behind them.
  size_t size;
  size_t room;
};

// Appends and leaves the text ending in a zero, so data can be read as a C string after any put.
// When the zero would not fit, the buffer is replaced by one of twice the need: a first put of 5
// bytes makes (0 + 5 + 1) * 2 = 12, and the next 6 bytes still fit.
void put(text_out& out, const char* text, size_t size) {
  if (out.size + size + 1 > out.room) {
    size_t room = (out.room + size + 1) * 2;
    auto* grown = allocate_of<char>(room);
    if (out.data != nullptr) {
      memcpy(grown, out.data, out.size);
    }
    out.data = grown;
    out.room = room;
  }
  memcpy(out.data + out.size, text, size);
  out.size += size;
  out.data[out.size] = 0;
}

void put(text_out& out, const char* text) { put(out, text, strlen(text)); }

void put_wide(text_out& out, const wchar_t* text, size_t size) {
  // WideCharToMultiByte fails on a length of 0, so an empty text takes this way. The put of
  // nothing still makes the buffer, which leaves data non-null for the caller.
  if (size == 0) {
    put(out, "", 0);
    return;
  }
  // The first call measures, the second converts into a room of that size. The byte count differs
  // from the number of code units as soon as a character is outside ASCII.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  auto* room = allocate_of<char>(static_cast<size_t>(bytes) + 1);
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), room, bytes, nullptr, nullptr);
  put(out, room, static_cast<size_t>(bytes));
}

// Writes the digits from the end of the buffer backwards, as division yields the lowest one first.
// The longest text, that of the smallest int64_t, is 20 characters and fits in 24 with its zero.
void put_number(text_out& out, int64_t number) {
  char digits[24];
  int at = 23;
  digits[at] = 0;
  // Negating as unsigned gives the right magnitude for the smallest int64_t too, whose positive
  // counterpart int64_t cannot hold.
  uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  do {
    // 64-bit division would call a runtime helper on 32-bit targets.
    uint64_t rest = 0;
    uint64_t quotient = 0;
    // Long division by ten, one bit at a time from the top: rest takes in the next bit, and when
    // it reaches 10 the quotient gets a 1 there. For 37, binary 100101, rest runs 1, 2, 4, 9, 18
    // less 10 = 8, 17 less 10 = 7, which leaves quotient 3 and digit 7.
    for (int bit = 63; bit >= 0; --bit) {
      rest = (rest << 1) | ((magnitude >> bit) & 1);
      quotient <<= 1;
      if (rest >= 10) {
        rest -= 10;
        quotient |= 1;
      }
    }
    digits[--at] = static_cast<char>('0' + rest);
    magnitude = quotient;
  } while (magnitude != 0);
  if (number < 0) {
    digits[--at] = '-';
  }
  put(out, digits + at);
}

// --- Tokens -------------------------------------------------------------

enum class token_kind : uint8_t { name, number, string, symbol, end };

// What number means depends on kind: a number's value, or a string's length in code units. The
// length is needed because a string's text is not measured again by looking for a zero.
struct token {
  token_kind kind;
  const wchar_t* text;  // name or string contents, or the symbol
  int64_t number;
  type number_type;
};

// --- Expressions ---------------------------------------------------------

enum class node_kind : uint8_t { number, string, name, member, binary, unary };

// One node of an expression tree; kind says which fields count. For a name, arguments tells "x"
// (null) from "x()" (an array with argument_count 0), and evaluate treats the two differently.
// Steps also use name nodes for their targets, such as the variable of an assignment.
struct node {
  node_kind kind;
  const wchar_t* name;  // name, member's object, or the operator
  const wchar_t* member;
  int64_t number;
  type number_type;
  wchar_t* text;  // a literal String's BSTR
  node* left;
  node* right;
  node** arguments;  // a name's (...), null when it has none
  int argument_count;
};

// --- Steps ---------------------------------------------------------------

enum class step_kind : uint8_t {
  call,     // a procedure called as a statement: a = name, args
  assign,   // a = target, b = value
  jump_if,  // a = condition; on false to target
  jump,
  select,       // a = the tested value, into the frame's select slot
  select_case,  // arguments: the values; none equal: to target
  for_start,    // a = counter, b = from, c = to; done: to target
  for_next,     // a = counter; again: to target
  on_error,     // label index in target, -1 for GoTo 0
  raise,
  clear,
  print,
  redim,  // a = name with its bounds
  exit,
};

// One instruction of a procedure, run by execute. What a, b and c hold depends on kind, as listed
// above. target is the index of a step in the same procedure and is -1 until the compiler patches
// it, since a jump forward is made before the step it leads to exists.
struct step {
  step_kind kind;
  int line;
  bool counted;  // the line it stands on runs with it
  node* a;
  node* b;
  node* c;
  node** arguments;
  int argument_count;
  int target;
  const wchar_t* label;  // on_error's until resolved
  int depth;             // for_start/for_next: which loop's slots
};

// A Byte array is described by kind byte together with array set; no other array type passes the
// parser. default_value stays null when the declaration gives none, and the parameter then starts
// at its type's zero value.
struct parameter {
  const wchar_t* name;
  type kind;
  bool array;
  bool by_value;
  bool optional;
  node* default_value;
};

struct local {
  const wchar_t* name;
  type kind;
  bool array;
};

// The parameters are also the first entries of locals, in the same order, so an index below
// parameter_count means the same variable in both. run relies on this when it puts the caller's
// slots in place. steps may be replaced by a larger table while the procedure is compiled.
struct procedure {
  const wchar_t* name;
  bool function;
  bool is_public;
  type result;
  bool result_array;
  parameter* parameters;
  int parameter_count;
  local* locals;
  int local_count;
  step* steps;
  int step_count;
  int loops;
  int line;
};

// A Declare as it was read. address is null until the first call, when bind looks the export up,
// so a missing DLL or export shows as a runtime error in the calling procedure and not while
// loading.
struct declared {
  const wchar_t* name;
  const wchar_t* library;
  const wchar_t* entry;
  bool function;
  type result;
  parameter* parameters;
  int parameter_count;
  void* address;
  int line;
};

struct constant {
  const wchar_t* name;
  value held;
};

// The table of these is indexed by physical line, counted from 1. executable is set while
// compiling and ran while running, both on the first physical line of a continued one.
struct line_info {
  const wchar_t* text;
  bool executable;
  bool ran;
};

// A variable: its declared type and its value.
struct slot {
  type kind;
  bool array;
  value held;
};

// The state of one running call. The arrays of 8 are indexed by a step's depth, and the compiler
// refuses a ninth nested For or Select Case, counted together, which keeps the index in range.
struct frame {
  procedure* running;
  // There is one more entry than there are locals: the last slot holds the function's result,
  // reached in the code through the function's own name.
  slot** slots;  // by local index; ByRef parameters point at the caller's
  int handler;   // step index, -1 when none
  // Set once an error has gone to the handler and kept until the procedure ends, so a further
  // error inside the handler goes to the caller.
  bool handling;
  value selected[8];
  int64_t loop_end[8];
};

}  // namespace

// A loaded module with its whole run state. Err, the results held and the lines that ran last from
// one call to the next; a refusal, once noted, ends the module's use for good, as call checks it
// first.
struct module {
  host where;
  procedure* procedures;
  int procedure_count;
  declared* declares;
  int declare_count;
  constant* constants;
  int constant_count;
  line_info* lines;
  int line_total;
  // The refusal, once made: loading or running stops there.
  text_out refused;
  // The line the refusal names: 0 when call was asked for a procedure the module does not have.
  int refused_line;
  // Err.
  int32_t err_number;
  wchar_t* err_description;
  wchar_t* err_source;
  // Err.LastDllError, taken right after a Declare's call. Clearing Err leaves it alone.
  int32_t last_dll_error;
  text_out printed;
  // Exports that bind treats as not there, by name, so that error 453 can be produced with a DLL
  // that does have them.
  const wchar_t* hidden[8];
  int hidden_count;
  // The line of the step being run, used by refusals made deep inside an expression where the step
  // is no longer at hand. run restores it when a called procedure returns.
  int current_line;
  // The results rueckgabe.dll made that the module has not freed, and the
  // last ones it freed: VBA has no hold on them, only the module's own
  // SysFreeString does.
  intptr_t held_results[16];
  int held_count;
  intptr_t freed_results[16];
  // Where the next freed result goes in freed_results, which is a ring: after index 15 it returns
  // to 0 and the oldest entry is overwritten.
  int freed_next;
  // Requests for an array's storage still granted; -1 when all are.
  int32_t storage_left;
};

namespace {

// --- Refusals and errors --------------------------------------------------

outcome refuse(module* m, int line, const char* what, const wchar_t* name = nullptr) {
  if (m->refused.size == 0) {
    m->refused_line = line;
    put(m->refused, "line ");
    put_number(m->refused, line);
    put(m->refused, ": ");
    put(m->refused, what);
    if (name != nullptr) {
      put(m->refused, ": ");
      put_wide(m->refused, name, wcslen(name));
    }
  }
  return outcome::refused;
}

wchar_t* bstr(const wchar_t* text, size_t size) { return SysAllocStringLen(text, static_cast<UINT>(size)); }

// Widens byte by byte, which is right for ASCII and for the digits and fixed messages it is given.
wchar_t* bstr_of(const char* ascii) {
  size_t size = strlen(ascii);
  wchar_t* text = SysAllocStringLen(nullptr, static_cast<UINT>(size));
  for (size_t i = 0; i < size; ++i) {
    text[i] = static_cast<wchar_t>(static_cast<unsigned char>(ascii[i]));
  }
  return text;
}

// In code units, with a null BSTR counted as the empty string, which is how VBA sees an unset
// String. The length is the BSTR's own, so zeros inside the text count.
size_t length_of(const wchar_t* text) { return text == nullptr ? 0 : SysStringLen(const_cast<wchar_t*>(text)); }

// VBA's own texts for the errors it raises itself.
const char* standard_description(int32_t number) {
  switch (number) {
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 13:
      return "Type mismatch";
    case 48:
      return "Error in loading DLL";
    case 49:
      return "Bad DLL calling convention";
    case 453:
      return "Specified DLL function not found";
    default:
      return "Application-defined or object-defined error";
  }
}

// Fills Err and returns error, so that a caller can write "return raise(...)" and pass the failure
// up to run, where the handler is looked for. Without a description the standard text for the
// number is used.
outcome raise(module* m, int32_t number, const wchar_t* description = nullptr) {
  m->err_number = number;
  m->err_description =
      description != nullptr ? bstr(description, wcslen(description)) : bstr_of(standard_description(number));
  m->err_source = bstr_of("VBAProject");
  return outcome::error;
}

// Leaves last_dll_error as it is, so a module can still read Err.LastDllError after On Error or
// Err.Clear.
void clear_error(module* m) {
  m->err_number = 0;
  m->err_description = nullptr;
  m->err_source = nullptr;
}

// --- Values -----------------------------------------------------------------

bool is_integral(type t) {
  // Empty is not among these though it counts as 0 in arithmetic and comparisons; the callers that
  // allow it test for it beside this.
  return t == type::boolean || t == type::byte || t == type::integer || t == type::long_ || t == type::longlong;
}

// The place of a type in the order in which VBA widens numbers. Boolean shares Integer's place
// because it is stored as a 16-bit number. The ranks index the table in of_rank, so the two have
// to change together.
int rank(type t) {
  switch (t) {
    case type::byte:
      return 0;
    case type::boolean:
    case type::integer:
      return 1;
    case type::long_:
      return 2;
    default:
      return 3;
  }
}

// Gives Integer for rank 1, so arithmetic on two Booleans yields an Integer: True + True is -2.
type of_rank(int r) {
  static const type kTypes[] = {type::byte, type::integer, type::long_, type::longlong};
  return kTypes[r];
}

// Whether a number can be held by the type; for LongLong any int64_t can. Callers turn a false
// into error 6, Overflow.
bool fits(int64_t n, type t) {
  switch (t) {
    case type::byte:
      return n >= 0 && n <= 255;
    case type::boolean:
    case type::integer:
      return n >= -32768 && n <= 32767;
    case type::long_:
      return n >= INT32_MIN && n <= INT32_MAX;
    default:
      return true;
  }
}

value make(type t, int64_t n) {
  value v{};
  v.kind = t;
  v.number = n;
  return v;
}

// Takes the BSTR as it is, without a copy, so the value shares it with whoever had it. convert
// makes the copy when the value goes into a variable.
value make_text(wchar_t* text) {
  value v{};
  v.kind = type::string;
  v.text = text;
  return v;
}

// Whether VBA has storage for one more array: a test refuses the n-th
// request to see each way out of the module when it has not.
bool storage_given(module* m) {
  // 0 means that nothing more is granted, a positive count goes down by one per request, and -1
  // leaves storage unlimited. With 2 the first two requests succeed and the third fails, which
  // convert and ReDim turn into error 7.
  if (m->storage_left == 0) {
    return false;
  }
  if (m->storage_left > 0) {
    --m->storage_left;
  }
  return true;
}

// Copies the bounds with the struct and then gives the copy its own bytes, or both arrays would
// change together. Bounds 1 To 4 copy 4 - 1 + 1 = 4 bytes; an array without dimensions has none to
// copy.
byte_array copy_array(const byte_array& from) {
  byte_array to = from;
  if (from.dimensioned) {
    size_t size = static_cast<size_t>(from.upper - from.lower + 1);
    to.data = allocate_of<uint8_t>(size);
    memcpy(to.data, from.data, size);
  }
  return to;
}

wchar_t* copy_text(const wchar_t* text) {
  if (text == nullptr) {
    return nullptr;
  }
  // Copied by bytes and not by characters: StrConv can make a String of an odd number of bytes,
  // and a copy by code units would lose the last one.
  return SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(const_cast<wchar_t*>(text)));
}

// A number as CStr makes it.
wchar_t* number_text(int64_t n) {
  text_out out{};
  put_number(out, n);
  return bstr_of(out.data);
}

// VBA's Let conversion of `from` to a variable of type `to`.
outcome convert(module* m, const value& from, type to, bool array, value* into) {
  // Storage is asked for just where a dimensioned array is about to be copied, and before anything
  // is written, so a refused request leaves the target as it was. A String turned into a Byte
  // array does not count as a request.
  if (from.kind == type::bytes && from.bytes.dimensioned && (array || to == type::variant) && !storage_given(m)) {
    return raise(m, 7);
  }
  // A Variant takes the value in its own type. Text and array bytes are copied, so that changing
  // the one variable later does not change the other.
  if (to == type::variant && !array) {
    *into = from;
    if (from.kind == type::string) {
      into->text = copy_text(from.text);
    } else if (from.kind == type::bytes) {
      into->bytes = copy_array(from.bytes);
    }
    return outcome::done;
  }
  if (array) {
    value v{};
    v.kind = type::bytes;
    if (from.kind == type::bytes) {
      v.bytes = copy_array(from.bytes);
    } else if (from.kind == type::string) {
      // A String's bytes, as StrConv's result is assigned to a Byte array.
      UINT size = from.text == nullptr ? 0 : SysStringByteLen(from.text);
      // An empty String leaves the array without dimensions, and UBound on it then raises error 9.
      // Otherwise the bounds start at 0, as the zeroed value has it: 4 bytes give 0 To 3.
      if (size > 0) {
        v.bytes.dimensioned = true;
        v.bytes.upper = static_cast<int32_t>(size) - 1;
        v.bytes.data = allocate_of<uint8_t>(size);
        memcpy(v.bytes.data, from.text, size);
      }
    } else {
      return raise(m, 13);
    }
    *into = v;
    return outcome::done;
  }
  // An array or an Error value has no meaning as a single number or text, so this is a type
  // mismatch. The Variant case has already returned above.
  if (from.kind == type::bytes || from.kind == type::error) {
    return raise(m, 13);
  }
  // Works as CStr does: a Boolean becomes "True" or "False", Empty becomes the null String, and a
  // number its decimal digits.
  if (to == type::string) {
    if (from.kind == type::string) {
      *into = make_text(copy_text(from.text));
    } else if (from.kind == type::boolean) {
      *into = make_text(bstr_of(from.number != 0 ? "True" : "False"));
    } else if (from.kind == type::empty) {
      *into = make_text(nullptr);
    } else {
      *into = make_text(number_text(from.number));
    }
    return outcome::done;
  }
  int64_t n = 0;
  if (from.kind == type::string) {
    // Only plain decimal numbers; what else VBA reads as a number is not
    // met here.
    size_t size = length_of(from.text);
    size_t at = 0;
    bool negative = size > 0 && from.text[0] == L'-';
    at = negative ? 1 : 0;
    // Catches both the empty text and a lone "-", which would otherwise pass the loop below unread
    // and count as 0.
    if (at == size) {
      return raise(m, 13);
    }
    for (; at < size; ++at) {
      // The size is checked before the next digit is added, so n stays far inside int64_t.
      // "2147483648" still gets through and fails as an Overflow for a Long further down, while
      // one more digit makes it a Type mismatch here.
      if (from.text[at] < L'0' || from.text[at] > L'9' || n > INT32_MAX) {
        return raise(m, 13);
      }
      n = n * 10 + (from.text[at] - L'0');
    }
    n = negative ? -n : n;
  } else {
    n = from.number;
  }
  // Whatever is not 0 becomes -1, VBA's True, so that Not, And and Or can work on the bits.
  if (to == type::boolean) {
    *into = make(type::boolean, n != 0 ? -1 : 0);
    return outcome::done;
  }
  // The value is never cut to size: "40000" or 40000 assigned to an Integer raises error 6 and the
  // variable keeps what it had.
  if (!fits(n, to)) {
    return raise(m, 6);
  }
  *into = make(to, n);
  return outcome::done;
}

// --- Reading the module -------------------------------------------------------

bool is_name_start(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; }
bool is_name_char(wchar_t c) { return is_name_start(c) || (c >= L'0' && c <= L'9'); }

// The digit's value from 0 to 15, or -1 for any other character, which ends the number in
// tokenize.
int hex_digit(wchar_t c) {
  if (c >= L'0' && c <= L'9') {
    return c - L'0';
  }
  if (folded(c) >= L'a' && folded(c) <= L'f') {
    return folded(c) - L'a' + 10;
  }
  return -1;
}

struct line_tokens {
  token* tokens;
  int count;
};

// A logical line's tokens; false (with a refusal) on what VBA's lexer
// here does not know.
bool tokenize(module* m, int line, const wchar_t* text, size_t size, line_tokens* out) {
  // A token takes at least one character, so size of them suffice, with room left for the end
  // token after the last.
  auto* tokens = allocate_of<token>(size + 2);
  int count = 0;
  size_t at = 0;
  while (at < size) {
    wchar_t c = text[at];
    if (c == L' ' || c == L'\t') {
      ++at;
      continue;
    }
    // A comment runs to the end of the line. A quote mark inside a string does not get here, since
    // the string branch below consumes its whole contents.
    if (c == L'\'') {
      break;
    }
    token t{};
    if (is_name_start(c)) {
      size_t start = at;
      while (at < size && is_name_char(text[at])) {
        ++at;
      }
      // A closing $ stays in the name, as in Left$. It is taken off again in named, which decides
      // whether the function has such a form.
      if (at < size && text[at] == L'$') {
        ++at;
      }
      t.kind = token_kind::name;
      t.text = wide_copy(text + start, at - start);
      if (same_name(t.text, "rem")) {
        break;
      }
    } else if ((c >= L'0' && c <= L'9') || (c == L'&' && at + 1 < size && folded(text[at + 1]) == L'h')) {
      int64_t n = 0;
      size_t digits = 0;
      t.kind = token_kind::number;
      if (c == L'&') {
        at += 2;
        while (at < size && hex_digit(text[at]) >= 0) {
          n = n * 16 + hex_digit(text[at]);
          ++at;
          ++digits;
        }
        // A closing & makes the number a Long whatever its digits: &HAA64& is 43620, where &HAA64
        // without it is negative.
        bool long_mark = at < size && text[at] == L'&';
        if (digits == 0 || digits > 8) {
          refuse(m, line, "a hexadecimal number of 1 to 8 digits");
          return false;
        }
        if (long_mark) {
          ++at;
        }
        // Four digits are an Integer, eight a Long, with the sign bit set
        // as written: &HAA64 is -21916.
        if (digits <= 4 && !long_mark) {
          t.number = static_cast<int16_t>(static_cast<uint16_t>(n));
          t.number_type = type::integer;
        } else {
          t.number = static_cast<int32_t>(static_cast<uint32_t>(n));
          t.number_type = type::long_;
        }
      } else {
        while (at < size && text[at] >= L'0' && text[at] <= L'9') {
          n = n * 10 + (text[at] - L'0');
          ++at;
          // Checked after each digit, which also keeps n from overflowing on a long run of digits.
          // 2147483647 passes and 2147483648 is refused.
          if (n > INT32_MAX) {
            refuse(m, line, "a number beyond Long");
            return false;
          }
        }
        // These would make the number a Double, Single, Currency or a fraction, none of which the
        // interpreter holds, so it is refused here and not read as two tokens.
        if (at < size && (text[at] == L'.' || folded(text[at]) == L'e' || text[at] == L'#' || text[at] == L'!' ||
                          text[at] == L'@')) {
          refuse(m, line, "a number that is not a whole Integer or Long");
          return false;
        }
        t.number = n;
        // The type follows from the size, as in VBA: 32767 is an Integer and 32768 a Long. It
        // matters later, because arithmetic on two Integers overflows beyond 32767.
        t.number_type = n <= 32767 ? type::integer : type::long_;
        if (at < size && text[at] == L'&') {
          t.number_type = type::long_;
          ++at;
        } else if (at < size && text[at] == L'%') {
          ++at;
        }
      }
    } else if (c == L'"') {
      // The contents cannot be longer than the line. Two quotes in a row stand for one, so "a""b"
      // in the module becomes the three characters a"b.
      auto* room = allocate_of<wchar_t>(size + 1);
      size_t length = 0;
      ++at;
      for (;;) {
        if (at >= size) {
          refuse(m, line, "a string without its closing quote");
          return false;
        }
        if (text[at] == L'"') {
          if (at + 1 < size && text[at + 1] == L'"') {
            room[length++] = L'"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        room[length++] = text[at++];
      }
      t.kind = token_kind::string;
      t.text = room;
      // The length is kept beside the text, for parse_primary to make a BSTR of exactly that many
      // code units.
      t.number = static_cast<int64_t>(length);
    } else {
      // The symbols of two characters come first, since the first match is taken: with "<" ahead
      // of them, "<=" would be read as "<" followed by "=".
      static const wchar_t* const kSymbols[] = {L"<>", L"<=", L">=", L"(", L")", L",", L".", L"&", L"+", L"-",
                                                L"*",  L"\\", L"=",  L"<", L">", L":", L"/", L"^", L";", L"#"};
      const wchar_t* found = nullptr;
      for (const wchar_t* symbol : kSymbols) {
        size_t length = wcslen(symbol);
        if (at + length <= size && memcmp(text + at, symbol, length * sizeof(wchar_t)) == 0) {
          found = symbol;
          break;
        }
      }
      if (found == nullptr) {
        wchar_t what[2] = {c, 0};
        refuse(m, line, "a character this VBA does not know", what);
        return false;
      }
      t.kind = token_kind::symbol;
      t.text = found;
      at += wcslen(found);
    }
    tokens[count++] = t;
  }
  // The end token is not counted in count. It gives the table a defined last entry, while peek
  // answers with an end token of its own beyond the cursor's end.
  tokens[count].kind = token_kind::end;
  tokens[count].text = L"";
  out->tokens = tokens;
  out->count = count;
  return true;
}

// A cursor over one statement's tokens.
struct cursor {
  // Copying a cursor and setting at and end is how one statement is parsed out of a line: the
  // parts between colons and the two halves of a one-line If. Parsers stop at end even when the
  // line goes on. failed stays set once set, so a caller can check it after several steps.
  module* m;
  int line;
  token* tokens;
  int at;
  int end;
  bool failed;
};

// Past the end this answers an end token with an empty text, so callers may look ahead without
// checking bounds and may quote the text in a refusal. The reference stays valid when the cursor
// moves on, because it points into the line's table and not at the cursor.
const token& peek(cursor& c, int ahead = 0) {
  static const token kEnd{token_kind::end, L"", 0, type::empty};
  return c.at + ahead < c.end ? c.tokens[c.at + ahead] : kEnd;
}

// The kind is tested as well, so a string literal "then" is not taken for the word Then.
bool is_word(const token& t, const char* word) { return t.kind == token_kind::name && same_name(t.text, word); }
bool is_symbol(const token& t, const wchar_t* symbol) {
  return t.kind == token_kind::symbol && wcslen(t.text) == wcslen(symbol) &&
         memcmp(t.text, symbol, wcslen(symbol) * sizeof(wchar_t)) == 0;
}

// Moves on when the word is there and leaves the cursor alone when it is not, which lets callers
// try one word after another.
bool accept_word(cursor& c, const char* word) {
  if (is_word(peek(c), word)) {
    ++c.at;
    return true;
  }
  return false;
}

bool accept_symbol(cursor& c, const wchar_t* symbol) {
  if (is_symbol(peek(c), symbol)) {
    ++c.at;
    return true;
  }
  return false;
}

// Marks the cursor and leaves it where it is. The parsers do not stop at once but return something
// usable, so callers have to look at failed before they trust a result.
void fail(cursor& c, const char* what, const wchar_t* name = nullptr) {
  if (!c.failed) {
    refuse(c.m, c.line, what, name);
  }
  c.failed = true;
}

void expect_word(cursor& c, const char* word) {
  if (!accept_word(c, word)) {
    text_out says{};
    put(says, "expected ");
    put(says, word);
    fail(c, says.data, peek(c).text);
  }
}

void expect_symbol(cursor& c, const wchar_t* symbol) {
  if (!accept_symbol(c, symbol)) {
    fail(c, "expected a symbol", symbol);
  }
}

// On failure the answer is an empty name and not null, so that the comparisons of names that
// follow in the callers still work.
const wchar_t* expect_name(cursor& c) {
  if (peek(c).kind != token_kind::name) {
    fail(c, "expected a name", peek(c).text);
    return L"";
  }
  return c.tokens[c.at++].text;
}

bool at_end(cursor& c) { return c.at >= c.end; }

// Words that are statements or operators, never a variable.
bool reserved(const wchar_t* name) {
  static const char* const kWords[] = {"and",  "or",  "not", "xor", "mod", "then", "else", "to",   "step",  "is",
                                       "like", "eqv", "imp", "new", "set", "let",  "call", "goto", "resume"};
  for (const char* word : kWords) {
    if (same_name(name, word)) {
      return true;
    }
  }
  return false;
}

node* new_node(node_kind kind) {
  auto* n = allocate_of<node>(1);
  n->kind = kind;
  return n;
}

node* parse_expression(cursor& c);

// Parses a literal, a bracketed expression, or a name with an optional member and argument list.
// The result is never null: after a failure it is an unfinished node or the number 0, which goes
// unused because failed is set.
node* parse_primary(cursor& c) {
  const token& t = peek(c);
  if (t.kind == token_kind::number) {
    ++c.at;
    node* n = new_node(node_kind::number);
    n->number = t.number;
    n->number_type = t.number_type;
    return n;
  }
  if (t.kind == token_kind::string) {
    ++c.at;
    node* n = new_node(node_kind::string);
    // The BSTR is made once, while compiling, and shared by all evaluations of this literal.
    n->text = bstr(t.text, static_cast<size_t>(t.number));
    return n;
  }
  if (accept_symbol(c, L"(")) {
    node* inner = parse_expression(c);
    expect_symbol(c, L")");
    return inner;
  }
  if (t.kind == token_kind::name && !reserved(t.text)) {
    ++c.at;
    node* n = new_node(node_kind::name);
    n->name = t.text;
    if (accept_symbol(c, L".")) {
      n->kind = node_kind::member;
      n->member = expect_name(c);
    }
    if (accept_symbol(c, L"(")) {
      // Made as soon as there is a bracket, even for "()", so that arguments being non-null says
      // that a list was written. The loop below refuses a seventeenth argument.
      auto** arguments = allocate_of<node*>(16);
      int count = 0;
      if (!accept_symbol(c, L")")) {
        do {
          if (count == 16 || is_symbol(peek(c), L",") || is_symbol(peek(c), L")")) {
            fail(c, "an argument left out, or more than 16");
            return n;
          }
          if (peek(c, 1).kind == token_kind::symbol && is_symbol(peek(c, 1), L":")) {
            fail(c, "a named argument");
            return n;
          }
          arguments[count++] = parse_expression(c);
        } while (!c.failed && accept_symbol(c, L","));
        expect_symbol(c, L")");
      }
      n->arguments = arguments;
      n->argument_count = count;
    }
    return n;
  }
  fail(c, "expected a value", t.text);
  return new_node(node_kind::number);
}

// op is one of the parser's own lower-case texts, and evaluate tells operators apart by the first
// character, or the first two for comparisons. A new operator therefore needs a first letter that
// no other uses, or a change there.
node* binary(const wchar_t* op, node* left, node* right) {
  node* n = new_node(node_kind::binary);
  n->name = op;
  n->left = left;
  n->right = right;
  return n;
}

// VBA's precedence, from the tightest: unary -, * and / (refused), \, Mod,
// + -, &, comparisons, Not, And, Or, Xor.
node* parse_unary(cursor& c) {
  if (accept_symbol(c, L"-")) {
    node* n = new_node(node_kind::unary);
    n->name = L"-";
    n->left = parse_unary(c);
    return n;
  }
  if (is_symbol(peek(c), L"^") || is_symbol(peek(c), L"/")) {
    fail(c, "the operator", peek(c).text);
  }
  return parse_primary(c);
}

node* parse_multiply(cursor& c) {
  node* left = parse_unary(c);
  for (;;) {
    if (accept_symbol(c, L"*")) {
      left = binary(L"*", left, parse_unary(c));
    } else if (accept_symbol(c, L"\\")) {
      left = binary(L"\\", left, parse_unary(c));
    } else if (accept_word(c, "mod")) {
      left = binary(L"mod", left, parse_unary(c));
    } else if (is_symbol(peek(c), L"/") || is_symbol(peek(c), L"^")) {
      fail(c, "the operator", peek(c).text);
      return left;
    } else {
      return left;
    }
  }
}

// The loop puts what it has so far on the left, so operators of one level group from the left: 100
// - 10 - 1 becomes (100 - 10) - 1 = 89. The operands come from the next tighter level, and that
// call order is what carries the precedence.
node* parse_add(cursor& c) {
  node* left = parse_multiply(c);
  for (;;) {
    if (accept_symbol(c, L"+")) {
      left = binary(L"+", left, parse_multiply(c));
    } else if (accept_symbol(c, L"-")) {
      left = binary(L"-", left, parse_multiply(c));
    } else {
      return left;
    }
  }
}

// Looser than + and -, so "a" & 1 + 2 adds first and gives "a3".
node* parse_concatenate(cursor& c) {
  node* left = parse_add(c);
  while (accept_symbol(c, L"&")) {
    left = binary(L"&", left, parse_add(c));
  }
  return left;
}

// Comparisons also chain from the left and yield Booleans: 3 > 2 > 1 first gives True, which is
// -1, and -1 > 1 is then False.
node* parse_compare(cursor& c) {
  node* left = parse_concatenate(c);
  static const wchar_t* const kComparisons[] = {L"=", L"<>", L"<=", L">=", L"<", L">"};
  for (;;) {
    const wchar_t* found = nullptr;
    for (const wchar_t* op : kComparisons) {
      if (is_symbol(peek(c), op)) {
        found = op;
      }
    }
    if (is_word(peek(c), "like") || is_word(peek(c), "is")) {
      fail(c, "the operator", peek(c).text);
    }
    if (found == nullptr) {
      return left;
    }
    ++c.at;
    left = binary(found, left, parse_concatenate(c));
  }
}

// Not stands below the comparisons, so Not a = b is the opposite of a = b and does not invert a
// first.
node* parse_not(cursor& c) {
  if (accept_word(c, "not")) {
    node* n = new_node(node_kind::unary);
    n->name = L"not";
    n->left = parse_not(c);
    return n;
  }
  return parse_compare(c);
}

node* parse_and(cursor& c) {
  node* left = parse_not(c);
  while (accept_word(c, "and")) {
    left = binary(L"and", left, parse_not(c));
  }
  return left;
}

node* parse_or(cursor& c) {
  node* left = parse_and(c);
  while (accept_word(c, "or")) {
    left = binary(L"or", left, parse_and(c));
  }
  return left;
}

// The loosest level and the entry for any expression, including those in brackets and argument
// lists. Each level calls the next tighter one, so a Or b And c is read as a Or (b And c).
node* parse_expression(cursor& c) {
  node* left = parse_or(c);
  while (accept_word(c, "xor")) {
    left = binary(L"xor", left, parse_or(c));
  }
  if (is_word(peek(c), "eqv") || is_word(peek(c), "imp")) {
    fail(c, "the operator", peek(c).text);
  }
  return left;
}

// A type name as this host spells it: LongPtr is VBA7's, LongLong 64-bit
// VBA7's alone; without them the module does not compile.
bool parse_type(cursor& c, type* kind) {
  const wchar_t* name = expect_name(c);
  struct known {
    const char* name;
    type kind;
  };
  static const known kTypes[] = {{"integer", type::integer}, {"long", type::long_}, {"string", type::string},
                                 {"boolean", type::boolean}, {"byte", type::byte},  {"variant", type::variant}};
  for (const known& k : kTypes) {
    if (same_name(name, k.name)) {
      *kind = k.kind;
      return true;
    }
  }
  // LongPtr is replaced by the type it stands for on this host, LongLong under Win64 and Long
  // otherwise, so the rest of the interpreter has no pointer type of its own to deal with.
  if (same_name(name, "longptr") && c.m->where.vba7) {
    *kind = c.m->where.win64 ? type::longlong : type::long_;
    return true;
  }
  if (same_name(name, "longlong") && c.m->where.vba7 && c.m->where.win64) {
    *kind = type::longlong;
    return true;
  }
  fail(c, "a type this host does not have", name);
  return false;
}

// "name [()] [As Type]"; Variant when no type is given.
void parse_declared_name(cursor& c, const wchar_t** name, type* kind, bool* array) {
  *name = expect_name(c);
  *array = false;
  *kind = type::variant;
  if (accept_symbol(c, L"(")) {
    expect_symbol(c, L")");
    *array = true;
  }
  if (accept_word(c, "as")) {
    parse_type(c, kind);
  }
  // A Byte array is the one array the values can hold, and a missing type counts as Variant, so
  // "b()" without As Byte is refused too.
  if (*array && *kind != type::byte) {
    fail(c, "an array of another type than Byte", *name);
  }
}

// Reads "(a, b, ...)" for procedures and Declares alike and returns the count; the caller checks
// failed. The limit of 16 is also the size of the slot tables in call_procedure and call.
int parse_parameters(cursor& c, parameter** out, bool in_declare) {
  auto* list = allocate_of<parameter>(16);
  int count = 0;
  expect_symbol(c, L"(");
  if (accept_symbol(c, L")")) {
    *out = list;
    return 0;
  }
  do {
    if (count == 16) {
      fail(c, "more than 16 parameters");
      break;
    }
    parameter& p = list[count++];
    p.optional = accept_word(c, "optional");
    p.by_value = false;  // VBA passes ByRef unless told
    if (accept_word(c, "byval")) {
      p.by_value = true;
    } else {
      accept_word(c, "byref");
    }
    if (is_word(peek(c), "paramarray")) {
      fail(c, "ParamArray");
    }
    parse_declared_name(c, &p.name, &p.kind, &p.array);
    if (accept_symbol(c, L"=")) {
      if (!p.optional) {
        fail(c, "a default for a parameter that is not Optional", p.name);
      }
      p.default_value = parse_expression(c);
    }
    // A Declare's argument has to fit one machine word, which is how call_declare passes it.
    // Strings and arrays therefore go through StrPtr and VarPtr into a pointer-sized parameter.
    if (in_declare && (p.array || p.kind == type::string || p.kind == type::variant || p.optional)) {
      fail(c, "a Declare parameter of another kind than a number by value or by reference", p.name);
    }
    if (in_declare && p.kind == type::boolean) {
      fail(c, "a Boolean Declare parameter", p.name);
    }
  } while (!c.failed && accept_symbol(c, L","));
  expect_symbol(c, L")");
  *out = list;
  return count;
}

// --- Compiling procedures ------------------------------------------------------

enum class block_kind : uint8_t { if_block, select_block, for_block };

// An If, Select Case or For whose end has not been read yet. The jumps out of a clause and past a
// failed test are made before their targets are known, so their step numbers wait here and are
// filled in when the next clause or the end of the block is compiled.
struct block {
  block_kind kind;
  int pending;   // the step whose target the next clause sets
  int ends[64];  // steps that jump to the block's end
  int end_count;
  int start;  // for: the for_start step
  int depth;
  bool had_else;
};

// The working state for the procedure being compiled; compile resets the counts for each new one.
// loops counts open For and Select Case blocks together, since both need a numbered place in the
// frame.
struct compiling {
  module* m;
  procedure* p;
  block blocks[16];
  int block_count;
  const wchar_t* labels[32];
  int label_steps[32];
  int label_count;
  int loops;
};

// The pointer is good for filling in the step at once. After the next add_step the table may have
// moved, and a write through an old pointer would be lost, so whoever has to patch a step later
// keeps its index, here(k) - 1.
step* add_step(compiling& k, step_kind kind, int line, bool counted) {
  procedure* p = k.p;
  // The table grows by 64 steps whenever the count reaches a multiple of 64, which includes the
  // first step of a procedure.
  if (p->step_count % 64 == 0) {
    auto* grown = allocate_of<step>(static_cast<size_t>(p->step_count) + 64);
    if (p->steps != nullptr) {
      memcpy(grown, p->steps, sizeof(step) * static_cast<size_t>(p->step_count));
    }
    p->steps = grown;
  }
  step* s = &p->steps[p->step_count++];
  s->kind = kind;
  s->line = line;
  s->counted = counted;
  s->target = -1;
  if (counted) {
    // Marks the line as one the tests have to reach. Jumps that the compiler adds itself, and the
    // statements inside a one-line If, are made with counted false and mark nothing.
    k.m->lines[line].executable = true;
  }
  return s;
}

// The index the next step will get. Taken as a jump's target it means whatever is compiled next.
int here(const compiling& k) { return k.p->step_count; }

// The parameters are added before any Dim, which keeps them at the front of the table. A Dim makes
// no step: its variable exists from the start of the call, and passing the Dim again in a loop
// does not reset it.
void add_local(compiling& k, cursor& c, const wchar_t* name, type kind, bool array) {
  procedure* p = k.p;
  // find_local looks through the locals before it takes the function's own name for the result, so
  // a local of that name would hide the result.
  if (same_name(name, p->name)) {
    fail(c, "a local with its procedure's name", name);
    return;
  }
  for (int i = 0; i < p->local_count; ++i) {
    if (same_name(p->locals[i].name, name)) {
      fail(c, "Duplicate declaration in current scope", name);
      return;
    }
  }
  if (p->local_count % 32 == 0) {
    auto* grown = allocate_of<local>(static_cast<size_t>(p->local_count) + 32);
    if (p->locals != nullptr) {
      memcpy(grown, p->locals, sizeof(local) * static_cast<size_t>(p->local_count));
    }
    p->locals = grown;
  }
  p->locals[p->local_count++] = local{name, kind, array};
}

bool compile_statement(compiling& k, cursor& c, bool counted);

// The arguments of a statement call or Err.Raise: "a, b, c" to the end.
int parse_statement_arguments(cursor& c, node*** out) {
  // Made even when there are no arguments. The name in a statement call thus has a non-null list
  // and is looked up as a function or Sub, not as a constant.
  auto** arguments = allocate_of<node*>(16);
  int count = 0;
  if (!at_end(c)) {
    do {
      if (count == 16 || is_symbol(peek(c), L",")) {
        fail(c, "an argument left out, or more than 16");
        break;
      }
      arguments[count++] = parse_expression(c);
    } while (!c.failed && accept_symbol(c, L","));
  }
  *out = arguments;
  return count;
}

// Fills in the jumps that were waiting for the end of the block: those after each clause, and Exit
// For.
void finish_jumps(compiling& k, block& b, int to) {
  for (int i = 0; i < b.end_count; ++i) {
    k.p->steps[b.ends[i]].target = to;
  }
}

// Turns one statement into steps, or opens, continues or closes a block on k.blocks. False means
// that a refusal has been noted. Keywords are tested first, then "name =", and what is left is a
// call. counted says whether the steps mark their line as run.
bool compile_statement(compiling& k, cursor& c, bool counted) {
  int line = c.line;
  const token& first = peek(c);
  if (first.kind != token_kind::name) {
    fail(c, "a statement this VBA does not know", first.text);
    return false;
  }
  if (accept_word(c, "dim")) {
    do {
      const wchar_t* name = nullptr;
      type kind = type::variant;
      bool array = false;
      parse_declared_name(c, &name, &kind, &array);
      if (!c.failed) {
        add_local(k, c, name, kind, array);
      }
    } while (!c.failed && accept_symbol(c, L","));
  } else if (accept_word(c, "redim")) {
    if (is_word(peek(c), "preserve")) {
      fail(c, "ReDim Preserve");
      return false;
    }
    step* s = add_step(k, step_kind::redim, line, counted);
    s->a = new_node(node_kind::name);
    s->a->name = expect_name(c);
    expect_symbol(c, L"(");
    // ReDim b(5) leaves s->b null and has 5 as the upper bound. When "to" follows, as in b(1 To
    // 5), the expression just read turns out to be the lower bound and moves to s->b.
    s->c = parse_expression(c);
    if (accept_word(c, "to")) {
      s->b = s->c;
      s->c = parse_expression(c);
    }
    if (is_symbol(peek(c), L",")) {
      fail(c, "ReDim of more than one dimension");
    }
    expect_symbol(c, L")");
    if (is_word(peek(c), "as")) {
      fail(c, "ReDim with a type");
    }
  } else if (is_word(first, "if")) {
    ++c.at;
    node* condition = parse_expression(c);
    expect_word(c, "then");
    step* test = add_step(k, step_kind::jump_if, line, counted);
    test->a = condition;
    // An index and not the pointer, because the statements compiled before it is patched may move
    // the table.
    int test_at = here(k) - 1;
    // Nothing after Then opens a block that later lines continue and End If closes.
    if (at_end(c)) {
      if (k.block_count == 16) {
        fail(c, "blocks nested more than 16 deep");
        return false;
      }
      block& b = k.blocks[k.block_count++];
      b = block{};
      b.kind = block_kind::if_block;
      b.pending = test_at;
    } else {
      // One line: its statement, and Else's if there is one.
      int from = c.at;
      int else_at = -1;
      // With an If inside refused, the Else that is found can belong to this If alone.
      for (int i = c.at; i < c.end; ++i) {
        if (is_word(c.tokens[i], "else")) {
          else_at = i;
        }
        if (is_word(c.tokens[i], "if")) {
          fail(c, "an If inside a one-line If");
          return false;
        }
      }
      // The inner cursor sees its own half of the line, so the check for leftover words in the
      // statement stops at Else. Its failure has to be carried back by hand below, as it is a
      // copy.
      cursor inner = c;
      inner.at = from;
      inner.end = else_at >= 0 ? else_at : c.end;
      compile_statement(k, inner, false);
      if (else_at >= 0) {
        // With an Else the steps are: 0 test, 1 the Then statement, 2 this jump, 3 the Else
        // statement. The test goes to 3 when false and the jump goes to 4, past the Else.
        step* skip = add_step(k, step_kind::jump, line, false);
        int skip_at = here(k) - 1;
        static_cast<void>(skip);
        k.p->steps[test_at].target = here(k);
        inner.at = else_at + 1;
        inner.end = c.end;
        compile_statement(k, inner, false);
        k.p->steps[skip_at].target = here(k);
      } else {
        k.p->steps[test_at].target = here(k);
      }
      c.failed = c.failed || inner.failed;
      c.at = c.end;
    }
  } else if (is_word(first, "elseif") || is_word(first, "else")) {
    if (k.block_count == 0 || k.blocks[k.block_count - 1].kind != block_kind::if_block ||
        k.blocks[k.block_count - 1].had_else) {
      fail(c, "Else or ElseIf without its If");
      return false;
    }
    block& b = k.blocks[k.block_count - 1];
    // Ends the clause before this one by leaving the block. It has to be made before the pending
    // test gets its target, so that a false test lands behind the jump and not on it.
    add_step(k, step_kind::jump, line, false);
    b.ends[b.end_count++] = here(k) - 1;
    k.p->steps[b.pending].target = here(k);
    b.pending = -1;
    ++c.at;
    if (is_word(first, "elseif")) {
      step* test = add_step(k, step_kind::jump_if, line, counted);
      test->a = parse_expression(c);
      expect_word(c, "then");
      b.pending = here(k) - 1;
    } else {
      b.had_else = true;
    }
    // Checked right after the entry is stored: the 64th fills the table and ends the compilation,
    // so no 65th is written here.
    if (b.end_count == 64) {
      fail(c, "more than 64 clauses");
    }
  } else if (is_word(first, "select")) {
    ++c.at;
    expect_word(c, "case");
    if (k.block_count == 16 || k.loops == 8) {
      fail(c, "blocks nested too deep");
      return false;
    }
    step* s = add_step(k, step_kind::select, line, counted);
    s->a = parse_expression(c);
    block& b = k.blocks[k.block_count++];
    b = block{};
    b.kind = block_kind::select_block;
    b.pending = -1;
    // The tested value gets a place of its own in the frame, numbered by how many For and Select
    // Case blocks are open, so that a nested block does not overwrite it.
    b.depth = k.loops++;
    s->depth = b.depth;
  } else if (is_word(first, "case")) {
    if (k.block_count == 0 || k.blocks[k.block_count - 1].kind != block_kind::select_block ||
        k.blocks[k.block_count - 1].had_else) {
      fail(c, "Case outside Select Case");
      return false;
    }
    block& b = k.blocks[k.block_count - 1];
    ++c.at;
    // The first Case has no clause before it to jump out of. A later one first ends the previous
    // clause, then sends that clause's failed match here.
    if (b.pending >= 0 || b.end_count > 0) {
      add_step(k, step_kind::jump, line, false);
      b.ends[b.end_count++] = here(k) - 1;
    }
    if (b.pending >= 0) {
      k.p->steps[b.pending].target = here(k);
    }
    b.pending = -1;
    if (accept_word(c, "else")) {
      b.had_else = true;
    } else {
      if (is_word(peek(c), "is")) {
        fail(c, "Case Is");
        return false;
      }
      step* s = add_step(k, step_kind::select_case, line, counted);
      s->depth = b.depth;
      s->arguments = allocate_of<node*>(16);
      do {
        if (s->argument_count == 16) {
          fail(c, "more than 16 values in one Case");
          break;
        }
        s->arguments[s->argument_count++] = parse_expression(c);
        if (is_word(peek(c), "to")) {
          fail(c, "a Case range");
        }
      } while (!c.failed && accept_symbol(c, L","));
      // When none of the values match, select_case goes to the next Case, Case Else or End Select,
      // whichever fills this in.
      b.pending = here(k) - 1;
    }
  } else if (is_word(first, "for")) {
    ++c.at;
    if (is_word(peek(c), "each")) {
      fail(c, "For Each");
      return false;
    }
    if (k.block_count == 16 || k.loops == 8) {
      fail(c, "blocks nested too deep");
      return false;
    }
    step* s = add_step(k, step_kind::for_start, line, counted);
    s->a = new_node(node_kind::name);
    s->a->name = expect_name(c);
    expect_symbol(c, L"=");
    s->b = parse_expression(c);
    expect_word(c, "to");
    s->c = parse_expression(c);
    if (is_word(peek(c), "step")) {
      fail(c, "For with a Step");
    }
    block& b = k.blocks[k.block_count++];
    b = block{};
    b.kind = block_kind::for_block;
    // Kept as an index so that Next can find the step and fill in where the loop ends.
    b.start = here(k) - 1;
    b.depth = k.loops++;
    s->depth = b.depth;
  } else if (is_word(first, "next")) {
    ++c.at;
    if (k.block_count == 0 || k.blocks[k.block_count - 1].kind != block_kind::for_block) {
      fail(c, "Next without For");
      return false;
    }
    block& b = k.blocks[--k.block_count];
    --k.loops;
    // The add_step below may move the table, and this reference then still reads the old copy,
    // whose counter name is the same. The target is therefore written through k.p->steps afresh.
    step& start = k.p->steps[b.start];
    if (!at_end(c) && !same_name(expect_name(c), start.a->name)) {
      fail(c, "Next names another counter than its For's");
    }
    step* s = add_step(k, step_kind::for_next, line, counted);
    s->a = start.a;
    s->depth = b.depth;
    // Back to the first step of the body and not to the For itself, so the bounds are evaluated
    // once. With For at step 4, a body of two steps and Next at 7, Next leads to 5, while For when
    // it is done and Exit For lead to 8.
    s->target = b.start + 1;
    k.p->steps[b.start].target = here(k);
    finish_jumps(k, b, here(k));
  } else if (is_word(first, "end")) {
    ++c.at;
    if (accept_word(c, "if")) {
      if (k.block_count == 0 || k.blocks[k.block_count - 1].kind != block_kind::if_block) {
        fail(c, "End If without If");
        return false;
      }
      block& b = k.blocks[--k.block_count];
      // A test still waiting here means that there was no Else: when false it goes on after the
      // block.
      if (b.pending >= 0) {
        k.p->steps[b.pending].target = here(k);
      }
      finish_jumps(k, b, here(k));
    } else if (accept_word(c, "select")) {
      if (k.block_count == 0 || k.blocks[k.block_count - 1].kind != block_kind::select_block) {
        fail(c, "End Select without Select");
        return false;
      }
      block& b = k.blocks[--k.block_count];
      --k.loops;
      if (b.pending >= 0) {
        k.p->steps[b.pending].target = here(k);
      }
      finish_jumps(k, b, here(k));
    } else {
      fail(c, "End of something this VBA does not run", peek(c).text);
    }
  } else if (is_word(first, "exit")) {
    ++c.at;
    const wchar_t* what = expect_name(c);
    if (same_name(what, "for")) {
      // Looks outward through the If and Select Case blocks around the statement for the nearest
      // For, and leaves that one.
      int at = k.block_count - 1;
      while (at >= 0 && k.blocks[at].kind != block_kind::for_block) {
        --at;
      }
      if (at < 0) {
        fail(c, "Exit For outside For");
        return false;
      }
      add_step(k, step_kind::jump, line, counted);
      k.blocks[at].ends[k.blocks[at].end_count++] = here(k) - 1;
    } else if ((same_name(what, "function") && k.p->function) || (same_name(what, "sub") && !k.p->function)) {
      add_step(k, step_kind::exit, line, counted);
    } else {
      fail(c, "an Exit that does not match its procedure", what);
    }
  } else if (is_word(first, "on")) {
    ++c.at;
    expect_word(c, "error");
    if (accept_word(c, "goto")) {
      step* s = add_step(k, step_kind::on_error, line, counted);
      // GoTo 0 leaves label null and target at -1, which the frame reads as no handler. A label
      // usually stands further down the procedure, so it is kept by name until End Function or End
      // Sub.
      if (peek(c).kind == token_kind::number && peek(c).number == 0) {
        ++c.at;
      } else {
        s->label = expect_name(c);
      }
    } else {
      fail(c, "On Error other than GoTo a label or GoTo 0");
    }
  } else if (is_word(first, "err") && is_symbol(peek(c, 1), L".") &&
             (is_word(peek(c, 2), "raise") || is_word(peek(c, 2), "clear"))) {
    c.at += 2;
    if (accept_word(c, "raise")) {
      step* s = add_step(k, step_kind::raise, line, counted);
      s->argument_count = parse_statement_arguments(c, &s->arguments);
      if (s->argument_count == 0 || s->argument_count > 3) {
        fail(c, "Err.Raise with other than a number, a source and a description");
      }
    } else {
      ++c.at;
      add_step(k, step_kind::clear, line, counted);
    }
  } else if (is_word(first, "debug") && is_symbol(peek(c, 1), L".") && is_word(peek(c, 2), "print")) {
    c.at += 3;
    step* s = add_step(k, step_kind::print, line, counted);
    // Without a value s->a stays null and an empty line is printed.
    if (!at_end(c)) {
      s->a = parse_expression(c);
    }
    if (is_symbol(peek(c), L";") || is_symbol(peek(c), L",")) {
      fail(c, "Debug.Print of more than one value");
    }
  } else if (is_symbol(peek(c, 1), L"=")) {
    // The target is a plain name directly followed by "=". An assignment to an array's element has
    // a bracket in that place and ends in the refusal further down.
    step* s = add_step(k, step_kind::assign, line, counted);
    s->a = new_node(node_kind::name);
    s->a->name = expect_name(c);
    if (reserved(s->a->name)) {
      fail(c, "a statement this VBA does not know", s->a->name);
    }
    ++c.at;
    s->b = parse_expression(c);
  } else {
    static const char* const kRefused[] = {"goto",  "gosub", "resume", "set",    "let",  "call",  "with",  "do",
                                           "loop",  "while", "wend",   "static", "stop", "end",   "open",  "close",
                                           "print", "erase", "mid",    "lset",   "rset", "const", "option"};
    // Without this list such a word would be compiled as a call of a procedure of that name, and
    // would be refused only when its line is run.
    for (const char* word : kRefused) {
      if (is_word(first, word)) {
        fail(c, "a statement this VBA does not run", first.text);
        return false;
      }
    }
    step* s = add_step(k, step_kind::call, line, counted);
    s->a = new_node(node_kind::name);
    s->a->name = expect_name(c);
    if (is_symbol(peek(c), L".") || is_symbol(peek(c), L"(")) {
      fail(c, "a statement this VBA does not know", s->a->name);
      return false;
    }
    s->a->argument_count = parse_statement_arguments(c, &s->a->arguments);
  }
  // Catches what a branch has not consumed, for any kind of statement, so that no part of a line
  // is silently dropped.
  if (!c.failed && !at_end(c)) {
    fail(c, "more on the line than the statement", peek(c).text);
  }
  return !c.failed;
}

// --- Loading --------------------------------------------------------------------

struct logical_line {
  int line;  // of its first physical line, from 1
  const wchar_t* text;
  size_t size;
  bool active;  // in a compiled branch of #If
  bool directive;
};

// #If's condition: VBA7, Win64, True, False, Not, And, Or.
bool directive_value(module* m, cursor& c, bool* truth);

// Reads one constant, a bracketed condition or a Not with what follows it. truth is set only when
// the answer is true.
bool directive_primary(module* m, cursor& c, bool* truth) {
  if (accept_word(c, "not")) {
    bool inner = false;
    if (!directive_primary(m, c, &inner)) {
      return false;
    }
    *truth = !inner;
    return true;
  }
  if (accept_symbol(c, L"(")) {
    bool ok = directive_value(m, c, truth);
    expect_symbol(c, L")");
    return ok && !c.failed;
  }
  const wchar_t* name = expect_name(c);
  if (same_name(name, "vba7")) {
    *truth = m->where.vba7;
  } else if (same_name(name, "win64")) {
    *truth = m->where.win64;
  } else if (same_name(name, "true")) {
    *truth = true;
  } else if (same_name(name, "false")) {
    *truth = false;
  } else {
    // Win32, Mac and the rest are not what the module is tested under.
    fail(c, "a compile constant other than VBA7 and Win64", name);
    return false;
  }
  return true;
}

// The right side is read even when the left one already decides, because the cursor has to get
// past it and an unknown constant there is still refused.
bool directive_value(module* m, cursor& c, bool* truth) {
  if (!directive_primary(m, c, truth)) {
    return false;
  }
  for (;;) {
    bool right = false;
    if (accept_word(c, "and")) {
      if (!directive_primary(m, c, &right)) {
        return false;
      }
      *truth = *truth && right;
    } else if (accept_word(c, "or")) {
      if (!directive_primary(m, c, &right)) {
        return false;
      }
      *truth = *truth || right;
    } else {
      return true;
    }
  }
}

// Runs at the end of a procedure, when its labels are all known. A label's target is the index of
// the step after it; the exit step added at the End makes sure there is one, even for a label on
// the last line.
bool resolve_labels(compiling& k, cursor& c) {
  for (int i = 0; i < k.p->step_count; ++i) {
    step& s = k.p->steps[i];
    if (s.kind != step_kind::on_error || s.label == nullptr) {
      continue;
    }
    bool found = false;
    for (int l = 0; l < k.label_count; ++l) {
      if (same_name(k.labels[l], s.label)) {
        s.target = k.label_steps[l];
        found = true;
      }
    }
    if (!found) {
      // The cursor stands on the line of the End by now, so the refusal is moved to the On Error
      // that names the missing label.
      c.line = s.line;
      fail(c, "Label not defined", s.label);
      return false;
    }
  }
  return true;
}

// A Declare's, Const's or procedure's name must be new in the module.
bool name_is_new(module* m, cursor& c, const wchar_t* name) {
  // The declaration being read is not counted in its table yet, so it does not find itself here.
  bool taken = false;
  for (int i = 0; i < m->procedure_count; ++i) {
    taken = taken || same_name(m->procedures[i].name, name);
  }
  for (int i = 0; i < m->declare_count; ++i) {
    taken = taken || same_name(m->declares[i].name, name);
  }
  for (int i = 0; i < m->constant_count; ++i) {
    taken = taken || same_name(m->constants[i].name, name);
  }
  if (taken) {
    fail(c, "Ambiguous name detected", name);
  }
  return !taken;
}

outcome evaluate(module* m, frame* f, node* n, value* out);

// Two passes: physical lines are joined into logical ones, then the # directives decide which of
// those are active. All physical lines go into m->lines, active or not, for the report.
bool load_lines(module* m, const wchar_t* text, size_t size, logical_line** out, int* count) {
  // Physical lines first, for the report of what ran.
  int physical = 1;
  for (size_t i = 0; i < size; ++i) {
    physical += text[i] == L'\n' ? 1 : 0;
  }
  m->lines = allocate_of<line_info>(static_cast<size_t>(physical) + 2);
  m->line_total = physical;
  auto* logical = allocate_of<logical_line>(static_cast<size_t>(physical) + 1);
  int logical_count = 0;
  size_t at = 0;
  int line = 1;
  wchar_t* joined = allocate_of<wchar_t>(size + 1);
  size_t joined_size = 0;
  int joined_line = 0;
  while (at < size || joined_line != 0) {
    size_t start = at;
    while (at < size && text[at] != L'\n') {
      ++at;
    }
    size_t end = at;
    // Lines may end in CR LF or in LF alone.
    if (end > start && text[end - 1] == L'\r') {
      --end;
    }
    if (at < size) {
      ++at;
    }
    size_t first = start;
    while (first < end && (text[first] == L' ' || text[first] == L'\t')) {
      ++first;
    }
    // The text for the report is the physical line without its indentation. The logical line below
    // keeps the blanks, which tokenize skips.
    m->lines[line].text = wide_copy(text + first, end - first);
    if (joined_line == 0) {
      joined_line = line;
      joined_size = 0;
    }
    memcpy(joined + joined_size, text + start, (end - start) * sizeof(wchar_t));
    joined_size += end - start;
    ++line;
    // " _" at the end continues the line.
    if (joined_size >= 2 && joined[joined_size - 1] == L'_' && joined[joined_size - 2] == L' ' && at < size) {
      // Just the underscore goes; the blank before it stays, so the words on both sides of the
      // break do not run together. The joined line keeps the number of its first physical line for
      // steps and refusals.
      joined_size -= 1;
      continue;
    }
    logical_line& l = logical[logical_count++];
    l.line = joined_line;
    l.text = wide_copy(joined, joined_size);
    l.size = joined_size;
    joined_line = 0;
    if (at >= size) {
      break;
    }
  }
  // #If: which lines are compiled.
  struct level {
    // parent is whether the code around this #If is compiled, and taken whether one of its
    // branches already was. A branch is compiled when its condition holds, the surroundings are
    // compiled and no earlier branch was.
    bool parent;
    bool taken;
    bool active;
    bool had_else;
  };
  level levels[8];
  int depth = 0;
  bool active = true;
  for (int i = 0; i < logical_count; ++i) {
    logical_line& l = logical[i];
    size_t first = 0;
    while (first < l.size && (l.text[first] == L' ' || l.text[first] == L'\t')) {
      ++first;
    }
    l.active = active;
    if (first >= l.size || l.text[first] != L'#') {
      continue;
    }
    l.directive = true;
    line_tokens tokens{};
    if (!tokenize(m, l.line, l.text + first + 1, l.size - first - 1, &tokens)) {
      return false;
    }
    cursor c{m, l.line, tokens.tokens, 0, tokens.count, false};
    if (accept_word(c, "if") || (is_word(peek(c), "elseif") && depth > 0)) {
      bool opening = !is_word(peek(c), "elseif");
      if (!opening) {
        ++c.at;
        if (levels[depth - 1].had_else) {
          fail(c, "#ElseIf after #Else");
          return false;
        }
      }
      bool truth = false;
      // The condition is read in skipped branches too, so a constant the interpreter does not know
      // is refused there as well.
      if (!directive_value(m, c, &truth)) {
        return false;
      }
      expect_word(c, "then");
      if (opening) {
        if (depth == 8) {
          fail(c, "#If nested more than 8 deep");
          return false;
        }
        levels[depth++] = level{active, false, false, false};
      }
      level& v = levels[depth - 1];
      // With VBA7 true, #If VBA7 is active and sets taken; an #ElseIf Win64 after it then stays
      // inactive even under Win64, and so does #Else.
      v.active = v.parent && !v.taken && truth;
      v.taken = v.taken || v.active;
      active = v.active;
    } else if (accept_word(c, "else") && depth > 0) {
      level& v = levels[depth - 1];
      v.active = v.parent && !v.taken;
      v.taken = true;
      v.had_else = true;
      active = v.active;
    } else if (accept_word(c, "end") && depth > 0) {
      expect_word(c, "if");
      // After #End If the lines are compiled again exactly when those around the whole block were.
      active = levels[--depth].parent;
    } else {
      fail(c, "a # directive this VBA does not know", peek(c).text);
      return false;
    }
    if (!c.failed && !at_end(c)) {
      fail(c, "more on the line than the directive");
    }
    if (c.failed) {
      return false;
    }
  }
  if (depth != 0) {
    refuse(m, line - 1, "#If without #End If");
    return false;
  }
  *out = logical;
  *count = logical_count;
  return true;
}

bool compile(module* m, logical_line* logical, int count) {
  // These tables do not grow, so pointers into them, such as k.p or what find_declare returns,
  // hold for the module's life. The three counts are checked against 64 before an entry is filled.
  m->procedures = allocate_of<procedure>(64);
  m->declares = allocate_of<declared>(64);
  m->constants = allocate_of<constant>(64);
  // On the heap: its blocks are more than a page, which a stack frame
  // without the runtime's probe must not be.
  compiling& k = *allocate_of<compiling>(1);
  k.m = m;
  bool in_procedure = false;
  bool seen_procedure = false;
  for (int i = 0; i < count; ++i) {
    logical_line& l = logical[i];
    // Lines of an inactive branch are not even split into tokens, so they may hold what this host
    // does not compile, such as PtrSafe Declares before VBA7.
    if (!l.active || l.directive) {
      continue;
    }
    line_tokens tokens{};
    if (!tokenize(m, l.line, l.text, l.size, &tokens)) {
      return false;
    }
    if (tokens.count == 0) {
      continue;
    }
    cursor c{m, l.line, tokens.tokens, 0, tokens.count, false};
    if (!in_procedure) {
      if (accept_word(c, "attribute")) {
        if (seen_procedure || m->constant_count > 0 || m->declare_count > 0) {
          fail(c, "an Attribute after the module's first declaration");
          return false;
        }
        continue;
      }
      if (accept_word(c, "option")) {
        if (!accept_word(c, "explicit") || !at_end(c)) {
          fail(c, "an Option other than Option Explicit");
          return false;
        }
        continue;
      }
      bool is_public = true;
      if (accept_word(c, "private")) {
        is_public = false;
      } else {
        accept_word(c, "public");
      }
      if (accept_word(c, "declare")) {
        if (seen_procedure) {
          fail(c, "a Declare after the first procedure");
          return false;
        }
        bool ptr_safe = accept_word(c, "ptrsafe");
        if (ptr_safe && !m->where.vba7) {
          fail(c, "PtrSafe, which VBA before VBA7 does not know");
          return false;
        }
        // 32-bit VBA7 takes a Declare with or without PtrSafe; 64-bit VBA insists on it.
        if (!ptr_safe && m->where.vba7 && m->where.win64) {
          fail(c, "a Declare without PtrSafe, which 64-bit VBA does not compile");
          return false;
        }
        if (m->declare_count == 64) {
          fail(c, "more than 64 Declares");
          return false;
        }
        // Filled in place but counted only at the end, so an entry that fails halfway is not found
        // by any search.
        declared& d = m->declares[m->declare_count];
        d.line = l.line;
        if (accept_word(c, "function")) {
          d.function = true;
        } else {
          expect_word(c, "sub");
        }
        d.name = expect_name(c);
        if (c.failed || !name_is_new(m, c, d.name)) {
          return false;
        }
        expect_word(c, "lib");
        if (peek(c).kind != token_kind::string) {
          fail(c, "a Lib without its DLL's name");
          return false;
        }
        d.library = c.tokens[c.at++].text;
        d.entry = d.name;
        if (accept_word(c, "alias")) {
          if (peek(c).kind != token_kind::string) {
            fail(c, "an Alias without its name");
            return false;
          }
          d.entry = c.tokens[c.at++].text;
        }
        d.parameter_count = parse_parameters(c, &d.parameters, true);
        d.result = type::empty;
        if (d.function) {
          expect_word(c, "as");
          if (!c.failed && parse_type(c, &d.result) &&
              (d.result == type::string || d.result == type::variant || d.result == type::boolean)) {
            fail(c, "a Declare of another result than a number");
          }
        }
        // fail does nothing on a cursor that has already failed, so this text appears only when
        // there really is more on the line.
        if (c.failed || !at_end(c)) {
          fail(c, "more on the line than the Declare");
          return false;
        }
        ++m->declare_count;
        continue;
      }
      if (accept_word(c, "const")) {
        const wchar_t* name = expect_name(c);
        type kind = type::variant;
        if (accept_word(c, "as")) {
          parse_type(c, &kind);
        }
        expect_symbol(c, L"=");
        node* n = parse_expression(c);
        if (c.failed || !at_end(c) || !name_is_new(m, c, name)) {
          fail(c, "more on the line than the Const");
          return false;
        }
        if (m->constant_count == 64) {
          fail(c, "more than 64 constants");
          return false;
        }
        // Constants are made of literals and constants before them.
        value made{};
        // evaluate takes the line for its refusals from here, as no step is running.
        m->current_line = l.line;
        // Without a frame there are no variables to be found, and constants are looked up in the
        // part of the table already counted, so a constant can refer only to ones above it. The
        // value is then converted to the declared type, which also checks its range.
        outcome o = evaluate(m, nullptr, n, &made);
        constant& to = m->constants[m->constant_count];
        if (o == outcome::done) {
          o = convert(m, made, kind, false, &to.held);
        }
        if (o != outcome::done) {
          fail(c, "a constant that cannot be made", name);
          return false;
        }
        to.name = name;
        ++m->constant_count;
        continue;
      }
      bool function = false;
      if (accept_word(c, "function")) {
        function = true;
      } else if (!accept_word(c, "sub")) {
        fail(c, "a declaration this VBA does not know", peek(c).text);
        return false;
      }
      if (m->procedure_count == 64) {
        fail(c, "more than 64 procedures");
        return false;
      }
      procedure* p = &m->procedures[m->procedure_count];
      p->name = expect_name(c);
      if (c.failed || !name_is_new(m, c, p->name)) {
        return false;
      }
      p->function = function;
      p->is_public = is_public;
      p->line = l.line;
      p->parameter_count = parse_parameters(c, &p->parameters, false);
      p->result = type::empty;
      if (function) {
        p->result = type::variant;
        if (accept_word(c, "as")) {
          parse_type(c, &p->result);
          if (accept_symbol(c, L"(")) {
            expect_symbol(c, L")");
            p->result_array = true;
            if (p->result != type::byte) {
              fail(c, "a result array of another type than Byte");
            }
          }
        }
      }
      if (c.failed || !at_end(c)) {
        fail(c, "more on the line than the procedure's name");
        return false;
      }
      ++m->procedure_count;
      seen_procedure = true;
      in_procedure = true;
      k.p = p;
      k.block_count = 0;
      k.label_count = 0;
      k.loops = 0;
      bool seen_optional = false;
      for (int a = 0; a < p->parameter_count; ++a) {
        parameter& q = p->parameters[a];
        // A call leaves arguments out at its end, so optional parameters have to form the tail of
        // the list.
        if (seen_optional && !q.optional) {
          fail(c, "a parameter that is not Optional after one that is");
          return false;
        }
        seen_optional = seen_optional || q.optional;
        if (q.array && q.by_value) {
          fail(c, "an array by value");
          return false;
        }
        // Done before the body is read, which puts the parameters first among the locals.
        add_local(k, c, q.name, q.kind, q.array);
      }
      if (c.failed) {
        return false;
      }
      continue;
    }
    // In a procedure: a label, then statements parted by ":".
    if (peek(c).kind == token_kind::name && is_symbol(peek(c, 1), L":") && !reserved(peek(c).text)) {
      if (k.label_count == 32) {
        fail(c, "more than 32 labels");
        return false;
      }
      k.labels[k.label_count] = peek(c).text;
      k.label_steps[k.label_count++] = here(k);
      c.at += 2;
    }
    // Recognized only when the two words are all there is on the line; otherwise the line goes to
    // compile_statement, which refuses this kind of End.
    if (is_word(peek(c), "end") && (is_word(peek(c, 1), "function") || is_word(peek(c, 1), "sub")) && c.end == 2) {
      if ((is_word(peek(c, 1), "function")) != k.p->function) {
        fail(c, "an End that does not match its procedure");
        return false;
      }
      if (k.block_count != 0) {
        fail(c, "a block left open at the end of the procedure");
        return false;
      }
      // Reaching the End leaves the procedure as Exit Function does. The step is not counted, so
      // the End line is not reported as one that should run.
      add_step(k, step_kind::exit, l.line, false);
      if (!resolve_labels(k, c)) {
        return false;
      }
      in_procedure = false;
      continue;
    }
    int from = c.at;
    // t goes up to and including c.end, so the last statement is compiled like those before a
    // colon: "a = 1: b = 2" gives two. Empty parts are skipped, and a colon inside a string is no
    // symbol and does not part anything.
    for (int t = c.at; t <= c.end; ++t) {
      if (t == c.end || is_symbol(c.tokens[t], L":")) {
        if (t > from) {
          cursor part = c;
          part.at = from;
          part.end = t;
          if (!compile_statement(k, part, true)) {
            return false;
          }
        }
        from = t + 1;
      }
    }
  }
  if (in_procedure) {
    refuse(m, k.p->line, "a procedure without its End");
    return false;
  }
  return true;
}

// --- Running --------------------------------------------------------------------

slot* find_local(frame* f, const wchar_t* name) {
  // Constants and default values are evaluated without a frame and find no variables. The slot
  // returned may belong to the caller, for a ByRef parameter, so writing to it changes the
  // caller's variable.
  if (f == nullptr) {
    return nullptr;
  }
  procedure* p = f->running;
  for (int i = 0; i < p->local_count; ++i) {
    if (same_name(p->locals[i].name, name)) {
      return f->slots[i];
    }
  }
  // The function's own name is its result.
  if (p->function && same_name(p->name, name)) {
    return f->slots[p->local_count];
  }
  return nullptr;
}

procedure* find_procedure(module* m, const wchar_t* name) {
  for (int i = 0; i < m->procedure_count; ++i) {
    if (same_name(m->procedures[i].name, name)) {
      return &m->procedures[i];
    }
  }
  return nullptr;
}

declared* find_declare(module* m, const wchar_t* name) {
  for (int i = 0; i < m->declare_count; ++i) {
    if (same_name(m->declares[i].name, name)) {
      return &m->declares[i];
    }
  }
  return nullptr;
}

outcome run(module* m, procedure* p, slot** arguments, value* result);
outcome call_declare(module* m, frame* f, declared* d, node* n, value* result);
outcome call_builtin(module* m, frame* f, node* n, value* out, bool* known);

// Also the range check: a number outside t has raised error 6 by the time this returns. convert
// makes errors but no refusals, so error is the one other outcome.
outcome to_integer(module* m, const value& v, type t, int64_t* out) {
  value converted{};
  if (convert(m, v, t, false, &converted) != outcome::done) {
    return outcome::error;
  }
  *out = converted.number;
  return outcome::done;
}

// A null String comes out as an empty text, so callers can copy from the pointer without a test.
outcome to_text(module* m, const value& v, const wchar_t** text, size_t* size) {
  value converted{};
  if (convert(m, v, type::string, false, &converted) != outcome::done) {
    return outcome::error;
  }
  *text = converted.text == nullptr ? L"" : converted.text;
  *size = length_of(converted.text);
  return outcome::done;
}

outcome index_of(module* m, frame* f, slot* s, node* n, int32_t* at) {
  if (n->argument_count != 1) {
    return refuse(m, m->current_line, "an index of other than one dimension", n->name);
  }
  value i{};
  outcome o = evaluate(m, f, n->arguments[0], &i);
  int64_t index = 0;
  if (o == outcome::done) {
    o = to_integer(m, i, type::long_, &index);
  }
  if (o != outcome::done) {
    return o;
  }
  // The bounds are compared as 64-bit numbers before the index is narrowed. An array without
  // dimensions gives the same error 9 as an index outside. What is returned is VBA's index, so
  // callers subtract lower: with 1 To 4, index 4 is byte 3.
  if (!s->held.bytes.dimensioned || index < s->held.bytes.lower || index > s->held.bytes.upper) {
    return raise(m, 9);
  }
  *at = static_cast<int32_t>(index);
  return outcome::done;
}

// Arguments of a call to a procedure of the module: ByRef to a variable
// passes the variable, anything else a copy.
outcome call_procedure(module* m, frame* f, procedure* p, node* n, value* result) {
  if (n->argument_count > p->parameter_count) {
    return refuse(m, m->current_line, "Wrong number of arguments", p->name);
  }
  slot* slots[16];
  for (int i = 0; i < p->parameter_count; ++i) {
    parameter& q = p->parameters[i];
    if (i >= n->argument_count) {
      if (!q.optional) {
        return refuse(m, m->current_line, "Argument not optional", q.name);
      }
      auto* s = allocate_of<slot>(1);
      s->kind = q.kind;
      s->array = q.array;
      if (q.default_value != nullptr) {
        value v{};
        // Evaluated without a frame, so a default cannot see the caller's variables. Without a
        // default, the conversion of Empty below gives 0, False or the null String, whichever the
        // type has.
        outcome o = evaluate(m, nullptr, q.default_value, &v);
        if (o == outcome::done) {
          o = convert(m, v, q.kind, false, &s->held);
        }
        if (o != outcome::done) {
          return o;
        }
      } else if (convert(m, value{}, q.kind, false, &s->held) != outcome::done) {
        return outcome::error;
      }
      slots[i] = s;
      continue;
    }
    node* a = n->arguments[i];
    // A bare name is a variable that can be shared; x(1) or an expression is a value and gets a
    // slot of its own.
    slot* variable = (a->kind == node_kind::name && a->arguments == nullptr) ? find_local(f, a->name) : nullptr;
    if (!q.by_value && variable != nullptr) {
      if (variable->array != q.array || (variable->kind != q.kind && q.kind != type::variant)) {
        return refuse(m, m->current_line, "ByRef argument type mismatch", a->name);
      }
      // The callee works on the caller's own slot, so what it assigns is seen by the caller at
      // once. That is why the types had to agree exactly, unless the parameter is a Variant.
      slots[i] = variable;
      continue;
    }
    if (q.array) {
      return refuse(m, m->current_line, "an array argument that is not an array variable", q.name);
    }
    value v{};
    // An error in an argument comes up before the called procedure starts, so it goes to the
    // handler of the calling one.
    outcome o = evaluate(m, f, a, &v);
    auto* s = allocate_of<slot>(1);
    s->kind = q.kind;
    if (o == outcome::done) {
      o = convert(m, v, q.kind, false, &s->held);
    }
    if (o != outcome::done) {
      return o;
    }
    slots[i] = s;
  }
  return run(m, p, slots, result);
}

outcome call_name(module* m, frame* f, node* n, value* out, bool statement) {
  // The module's own procedures come first, then its Declares, then the built-in functions, so a
  // module can define a function with a built-in's name. known parts an unknown name from a
  // built-in that failed.
  if (procedure* p = find_procedure(m, n->name)) {
    if (!statement && !p->function) {
      return refuse(m, m->current_line, "a Sub used as a value", n->name);
    }
    if (statement && n->arguments != nullptr && p->function) {
      // name(args) alone on a line is not VBA's way to call.
    }
    return call_procedure(m, f, p, n, out);
  }
  if (declared* d = find_declare(m, n->name)) {
    if (!statement && !d->function) {
      return refuse(m, m->current_line, "a Sub used as a value", n->name);
    }
    return call_declare(m, f, d, n, out);
  }
  bool known = false;
  outcome o = call_builtin(m, f, n, out, &known);
  if (!known) {
    return refuse(m, m->current_line, "a name this VBA does not know", n->name);
  }
  return o;
}

outcome arithmetic(module* m, const wchar_t* op, const value& a, const value& b, value* out) {
  // The one use of text here is + between two Strings, which joins them. Text with a number is
  // refused, as the interpreter does not carry out VBA's conversion to Double.
  if (!is_integral(a.kind) && a.kind != type::empty) {
    if (a.kind == type::string && b.kind == type::string && op[0] == L'+') {
      size_t sa = length_of(a.text);
      size_t sb = length_of(b.text);
      wchar_t* joined = SysAllocStringLen(nullptr, static_cast<UINT>(sa + sb));
      memcpy(joined, a.text, sa * sizeof(wchar_t));
      memcpy(joined + sa, b.text, sb * sizeof(wchar_t));
      *out = make_text(joined);
      return outcome::done;
    }
    return a.kind == type::string ? refuse(m, m->current_line, "arithmetic on a String") : raise(m, 13);
  }
  if (!is_integral(b.kind) && b.kind != type::empty) {
    return b.kind == type::string ? refuse(m, m->current_line, "arithmetic on a String") : raise(m, 13);
  }
  // The result has the wider of the two types and is not widened further when it does not fit:
  // 32767 + 1 with two Integers raises error 6, while 32768 + 1 works because 32768 is a Long.
  type t = of_rank(rank(a.kind) > rank(b.kind) ? rank(a.kind) : rank(b.kind));
  int64_t x = a.number;
  int64_t y = b.number;
  int64_t r = 0;
  bool overflow = false;
  switch (op[0]) {
    case L'+':
      overflow = __builtin_add_overflow(x, y, &r);
      break;
    case L'-':
      overflow = __builtin_sub_overflow(x, y, &r);
      break;
    case L'*':
      overflow = __builtin_mul_overflow(x, y, &r);
      break;
    default:
      return refuse(m, m->current_line, "the operator", op);
  }
  // The first test catches what leaves int64_t, which can happen with LongLong; the second catches
  // results too large for the narrower types.
  if (overflow || !fits(r, t)) {
    return raise(m, 6);
  }
  *out = make(t, r);
  return outcome::done;
}

outcome compare(module* m, const wchar_t* op, const value& a, const value& b, value* out) {
  // Reduced to -1, 0 or 1 first, so that the operators below need no knowledge of the types.
  int order = 0;
  if (a.kind == type::string && b.kind == type::string) {
    // Option Compare Binary: by code unit.
    size_t sa = length_of(a.text);
    size_t sb = length_of(b.text);
    size_t i = 0;
    while (i < sa && i < sb && a.text[i] == b.text[i]) {
      ++i;
    }
    if (i < sa && i < sb) {
      order = a.text[i] < b.text[i] ? -1 : 1;
    } else {
      // One text is the beginning of the other, and the shorter one comes first: "ab" is less than
      // "abc". Case counts: "B" is less than "a", 66 against 97.
      order = sa == sb ? 0 : (sa < sb ? -1 : 1);
    }
  } else if ((is_integral(a.kind) || a.kind == type::empty) && (is_integral(b.kind) || b.kind == type::empty)) {
    order = a.number == b.number ? 0 : (a.number < b.number ? -1 : 1);
  } else if (a.kind == type::string || b.kind == type::string) {
    return refuse(m, m->current_line, "a comparison of a String with a number");
  } else {
    return raise(m, 13);
  }
  bool truth = false;
  if (op[0] == L'=') {
    truth = order == 0;
  } else if (op[0] == L'<' && op[1] == L'>') {
    truth = order != 0;
  } else if (op[0] == L'<') {
    truth = op[1] == L'=' ? order <= 0 : order < 0;
  } else {
    truth = op[1] == L'=' ? order >= 0 : order > 0;
  }
  *out = make(type::boolean, truth ? -1 : 0);
  return outcome::done;
}

// Works on the bits, which is why True has to be -1: True And 4 is 4, and 6 And 3 is 2. Two
// Booleans give a Boolean, anything else the wider number type. The numbers are sign-extended, so
// the result fits that type without a check.
outcome logic(module* m, const wchar_t* op, const value& a, const value& b, value* out) {
  if (!is_integral(a.kind) || !is_integral(b.kind)) {
    return raise(m, 13);
  }
  bool both_boolean = a.kind == type::boolean && b.kind == type::boolean;
  type t = both_boolean ? type::boolean : of_rank(rank(a.kind) > rank(b.kind) ? rank(a.kind) : rank(b.kind));
  int64_t r = 0;
  if (op[0] == L'a') {
    r = a.number & b.number;
  } else if (op[0] == L'o') {
    r = a.number | b.number;
  } else {
    r = a.number ^ b.number;
  }
  *out = make(t, r);
  return outcome::done;
}

// Computes an expression recursively. An error or a refusal in any part goes straight up without
// evaluating the rest. The text in the answer may still be shared with a literal, a constant or a
// variable; convert copies it when it is stored.
outcome evaluate(module* m, frame* f, node* n, value* out) {
  switch (n->kind) {
    case node_kind::number:
      *out = make(n->number_type, n->number);
      return outcome::done;
    case node_kind::string:
      *out = make_text(n->text);
      return outcome::done;
    case node_kind::unary: {
      value inner{};
      outcome o = evaluate(m, f, n->left, &inner);
      if (o != outcome::done) {
        return o;
      }
      if (!is_integral(inner.kind) && inner.kind != type::empty) {
        return inner.kind == type::string ? refuse(m, m->current_line, "arithmetic on a String") : raise(m, 13);
      }
      if (n->name[0] == L'-') {
        // Negation is 0 minus the value in its own type, so it can overflow as a subtraction does:
        // &H8000 is -32768 as an Integer, and negating it raises error 6. A Boolean counts as an
        // Integer here.
        return arithmetic(m, L"-", make(inner.kind == type::boolean ? type::integer : inner.kind, 0),
                          inner.kind == type::empty ? make(type::integer, 0) : inner, out);
      }
      type t = inner.kind == type::byte ? type::byte : inner.kind;
      *out = make(t, t == type::byte ? (~inner.number & 0xFF) : ~inner.number);
      return outcome::done;
    }
    case node_kind::binary: {
      value a{};
      value b{};
      outcome o = evaluate(m, f, n->left, &a);
      // VBA evaluates both sides of And and Or.
      if (o == outcome::done) {
        o = evaluate(m, f, n->right, &b);
      }
      if (o != outcome::done) {
        return o;
      }
      const wchar_t* op = n->name;
      if (op[0] == L'&') {
        const wchar_t* ta = nullptr;
        const wchar_t* tb = nullptr;
        size_t sa = 0;
        size_t sb = 0;
        if (to_text(m, a, &ta, &sa) != outcome::done || to_text(m, b, &tb, &sb) != outcome::done) {
          return outcome::error;
        }
        wchar_t* joined = SysAllocStringLen(nullptr, static_cast<UINT>(sa + sb));
        if (joined == nullptr) {
          return raise(m, 7);
        }
        memcpy(joined, ta, sa * sizeof(wchar_t));
        memcpy(joined + sa, tb, sb * sizeof(wchar_t));
        *out = make_text(joined);
        return outcome::done;
      }
      if (op[0] == L'=' || op[0] == L'<' || op[0] == L'>') {
        return compare(m, op, a, b, out);
      }
      if (op[0] == L'a' || op[0] == L'o' || op[0] == L'x') {
        return logic(m, op, a, b, out);
      }
      if (op[0] == L'\\' || op[0] == L'm') {
        int64_t x = 0;
        int64_t y = 0;
        if (!is_integral(a.kind) || !is_integral(b.kind)) {
          return refuse(m, m->current_line, "\\ or Mod of other than whole numbers");
        }
        x = a.number;
        y = b.number;
        if (y == 0) {
          return raise(m, 11, L"Division by zero");
        }
        type t = of_rank(rank(a.kind) > rank(b.kind) ? rank(a.kind) : rank(b.kind));
        // Divided in 32 bits, since a 64-bit division would need the runtime helper that
        // put_number avoids as well.
        if (x > INT32_MAX || x < INT32_MIN || y > INT32_MAX || y < INT32_MIN) {
          return refuse(m, m->current_line, "\\ or Mod beyond Long");
        }
        auto x32 = static_cast<int32_t>(x);
        auto y32 = static_cast<int32_t>(y);
        // The quotient, 2147483648, does not fit in 32 bits, and the processor may fault on the
        // division, so it is caught before.
        if (x32 == INT32_MIN && y32 == -1) {
          return raise(m, 6);
        }
        int64_t r = op[0] == L'\\' ? x32 / y32 : x32 % y32;
        if (!fits(r, t)) {
          return raise(m, 6);
        }
        *out = make(t, r);
        return outcome::done;
      }
      return arithmetic(m, op, a, b, out);
    }
    case node_kind::member: {
      if (!same_name(n->name, "err") || n->arguments != nullptr) {
        return refuse(m, m->current_line, "an object this VBA does not know", n->name);
      }
      if (same_name(n->member, "number")) {
        *out = make(type::long_, m->err_number);
      } else if (same_name(n->member, "description")) {
        *out = make_text(copy_text(m->err_description));
      } else if (same_name(n->member, "source")) {
        *out = make_text(copy_text(m->err_source));
      } else if (same_name(n->member, "lastdllerror")) {
        *out = make(type::long_, m->last_dll_error);
      } else {
        return refuse(m, m->current_line, "a member of Err this VBA does not know", n->member);
      }
      return outcome::done;
    }
    case node_kind::name: {
      // Variables come before constants and functions, so a local hides either of the same name.
      if (slot* s = find_local(f, n->name)) {
        if (n->arguments == nullptr) {
          *out = s->held;
          if (s->array) {
            // The answer gets bytes of its own, or a value held while the expression goes on would
            // change with the variable.
            out->bytes = copy_array(s->held.bytes);
          }
          return outcome::done;
        }
        if (!s->array) {
          return refuse(m, m->current_line, "an index on what is not an array", n->name);
        }
        int32_t at = 0;
        outcome o = index_of(m, f, s, n, &at);
        if (o != outcome::done) {
          return o;
        }
        *out = make(type::byte, s->held.bytes.data[at - s->held.bytes.lower]);
        return outcome::done;
      }
      if (n->arguments == nullptr) {
        for (int i = 0; i < m->constant_count; ++i) {
          if (same_name(m->constants[i].name, n->name)) {
            *out = m->constants[i].held;
            return outcome::done;
          }
        }
      }
      return call_name(m, f, n, out, false);
    }
  }
  return refuse(m, m->current_line, "an expression this VBA does not know");
}

// Any number but 0 is true. The conversion goes to LongLong so that it cannot fail on the size of
// the number.
outcome truth_of(module* m, frame* f, node* n, bool* truth) {
  value v{};
  outcome o = evaluate(m, f, n, &v);
  int64_t number = 0;
  if (o == outcome::done) {
    if (v.kind == type::string) {
      return refuse(m, m->current_line, "a String as a condition");
    }
    o = to_integer(m, v, type::longlong, &number);
  }
  *truth = number != 0;
  return o;
}

// Stores a value in a variable, converted to its declared type. A name that is not declared is
// refused, as under Option Explicit. When the conversion fails the variable keeps its old value,
// because convert writes only on success.
outcome assign(module* m, frame* f, node* target, const value& v) {
  slot* s = find_local(f, target->name);
  if (s == nullptr) {
    for (int i = 0; i < m->constant_count; ++i) {
      if (same_name(m->constants[i].name, target->name)) {
        return refuse(m, m->current_line, "Assignment to constant not permitted", target->name);
      }
    }
    return refuse(m, m->current_line, "Variable not defined", target->name);
  }
  if (s->array && v.kind != type::bytes && v.kind != type::string) {
    return refuse(m, m->current_line, "Can't assign to array", target->name);
  }
  return convert(m, v, s->kind, s->array, &s->held);
}

// Carries out one step. pc already points at the next one, so only steps that jump touch it, and
// -1 ends the procedure.
outcome execute(module* m, frame* f, step& s, int* pc) {
  switch (s.kind) {
    case step_kind::call: {
      value ignored{};
      return call_name(m, f, s.a, &ignored, true);
    }
    case step_kind::assign: {
      value v{};
      outcome o = evaluate(m, f, s.b, &v);
      return o == outcome::done ? assign(m, f, s.a, v) : o;
    }
    case step_kind::jump_if: {
      bool truth = false;
      outcome o = truth_of(m, f, s.a, &truth);
      if (o == outcome::done && !truth) {
        *pc = s.target;
      }
      return o;
    }
    case step_kind::jump:
      *pc = s.target;
      return outcome::done;
    case step_kind::select:
      // Evaluated once and kept in the frame; each Case compares against the stored value.
      return evaluate(m, f, s.a, &f->selected[s.depth]);
    case step_kind::select_case: {
      for (int i = 0; i < s.argument_count; ++i) {
        value v{};
        value equal{};
        outcome o = evaluate(m, f, s.arguments[i], &v);
        if (o == outcome::done) {
          o = compare(m, L"=", f->selected[s.depth], v, &equal);
        }
        if (o != outcome::done) {
          return o;
        }
        // The first equal value ends the search, and the Case's later values are not evaluated.
        if (equal.number != 0) {
          return outcome::done;
        }
      }
      *pc = s.target;
      return outcome::done;
    }
    case step_kind::for_start: {
      value from{};
      value to{};
      outcome o = evaluate(m, f, s.b, &from);
      if (o == outcome::done) {
        // Both bounds are computed before the counter is set, so For i = 1 To i still uses the old
        // i for its end.
        o = evaluate(m, f, s.c, &to);
      }
      int64_t end = 0;
      if (o == outcome::done) {
        o = to_integer(m, to, type::longlong, &end);
      }
      if (o == outcome::done) {
        o = assign(m, f, s.a, from);
      }
      if (o != outcome::done) {
        return o;
      }
      f->loop_end[s.depth] = end;
      // The test comes before the first pass: For i = 1 To 0 skips the body and leaves i at 1.
      if (find_local(f, s.a->name)->held.number > end) {
        *pc = s.target;
      }
      return outcome::done;
    }
    case step_kind::for_next: {
      slot* counter = find_local(f, s.a->name);
      value next{};
      // The counter is raised and stored before the comparison, so after For i = 1 To 3 it is 4.
      // For the same reason an Integer loop up to 32767 ends in error 6 when it tries to go one
      // further.
      outcome o = arithmetic(m, L"+", counter->held, make(type::integer, 1), &next);
      if (o == outcome::done) {
        o = assign(m, f, s.a, next);
      }
      if (o == outcome::done && counter->held.number <= f->loop_end[s.depth]) {
        *pc = s.target;
      }
      return o;
    }
    case step_kind::on_error:
      // Applies to this call of the procedure alone; -1 turns the handler off. Err is cleared with
      // it.
      f->handler = s.target;
      clear_error(m);
      return outcome::done;
    case step_kind::clear:
      clear_error(m);
      return outcome::done;
    case step_kind::raise: {
      value number{};
      int64_t n = 0;
      outcome o = evaluate(m, f, s.arguments[0], &number);
      if (o == outcome::done) {
        o = to_integer(m, number, type::long_, &n);
      }
      const wchar_t* source = nullptr;
      const wchar_t* description = nullptr;
      size_t size = 0;
      value v{};
      if (o == outcome::done && s.argument_count > 1) {
        o = evaluate(m, f, s.arguments[1], &v);
        if (o == outcome::done) {
          o = to_text(m, v, &source, &size);
        }
      }
      value w{};
      if (o == outcome::done && s.argument_count > 2) {
        o = evaluate(m, f, s.arguments[2], &w);
        if (o == outcome::done) {
          o = to_text(m, w, &description, &size);
        }
      }
      if (o != outcome::done) {
        return o;
      }
      // Raising error 0 would look like no error at all, so it becomes error 5.
      if (n == 0) {
        return raise(m, 5);
      }
      raise(m, static_cast<int32_t>(n), description);
      // raise has just set the source to its default, so one that was given has to be put in
      // afterwards.
      if (source != nullptr) {
        m->err_source = bstr(source, wcslen(source));
      }
      return outcome::error;
    }
    case step_kind::print: {
      const wchar_t* text = L"";
      size_t size = 0;
      if (s.a != nullptr) {
        value v{};
        outcome o = evaluate(m, f, s.a, &v);
        if (o == outcome::done) {
          if (v.kind != type::string) {
            return refuse(m, m->current_line, "Debug.Print of other than a String");
          }
          o = to_text(m, v, &text, &size);
        }
        if (o != outcome::done) {
          return o;
        }
      }
      text_out line{};
      put_wide(line, text, size);
      // Kept for printed() and also written to standard output, there with a prefix of 13
      // characters to tell it from the test's own lines.
      put(m->printed, line.data);
      put(m->printed, "\n");
      DWORD written = 0;
      HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
      WriteFile(out, "Debug.Print: ", 13, &written, nullptr);
      WriteFile(out, line.data, static_cast<DWORD>(line.size), &written, nullptr);
      WriteFile(out, "\n", 1, &written, nullptr);
      return outcome::done;
    }
    case step_kind::redim: {
      slot* target = find_local(f, s.a->name);
      if (target == nullptr || !target->array) {
        return refuse(m, m->current_line, "ReDim of what is not an array variable", s.a->name);
      }
      int64_t lower = 0;
      int64_t upper = 0;
      value v{};
      outcome o = outcome::done;
      // Without a lower bound it stays 0, so ReDim b(5) makes 6 elements.
      if (s.b != nullptr) {
        o = evaluate(m, f, s.b, &v);
        if (o == outcome::done) {
          o = to_integer(m, v, type::long_, &lower);
        }
      }
      if (o == outcome::done) {
        o = evaluate(m, f, s.c, &v);
      }
      if (o == outcome::done) {
        o = to_integer(m, v, type::long_, &upper);
      }
      if (o != outcome::done) {
        return o;
      }
      if (upper < lower) {
        return raise(m, 9);
      }
      // A Byte array as large as asked, or error 7 as VBA gives when the
      // storage is not there.
      int64_t size = upper - lower + 1;
      // Two Long bounds can span more than 32 bits: -2147483648 To 2147483647 is 4294967296
      // elements. A size over the limit fails without using up one of the granted requests.
      if (size > 0x7FFFFFFF || !storage_given(m)) {
        return raise(m, 7);
      }
      auto* data = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(size)));
      if (data == nullptr) {
        return raise(m, 7);
      }
      target->held.kind = type::bytes;
      // Nothing of the old contents is carried over; the new bytes are zero, as VBA has them after
      // ReDim.
      target->held.bytes = byte_array{static_cast<int32_t>(lower), static_cast<int32_t>(upper), true, data};
      return outcome::done;
    }
    case step_kind::exit:
      *pc = -1;
      return outcome::done;
  }
  return refuse(m, s.line, "a step this VBA does not run");
}

// Runs one call of a procedure from its first step to its exit. It sets up the frame, executes
// steps, and decides what an error does: go to the handler here or up to the caller.
outcome run(module* m, procedure* p, slot** arguments, value* result) {
  frame f{};
  f.running = p;
  f.handler = -1;
  f.slots = allocate_of<slot*>(static_cast<size_t>(p->local_count) + 1);
  for (int i = 0; i < p->local_count + 1; ++i) {
    if (i < p->parameter_count) {
      // The parameters use the slots the caller prepared, which for ByRef are its own variables.
      // The remaining entries, locals and the result, are made new.
      f.slots[i] = arguments[i];
      continue;
    }
    auto* s = allocate_of<slot>(1);
    if (i < p->local_count) {
      s->kind = p->locals[i].kind;
      s->array = p->locals[i].array;
    } else {
      s->kind = p->result;
      s->array = p->result_array;
    }
    if (s->array) {
      s->held.kind = type::bytes;
    } else if (s->kind != type::variant && s->kind != type::empty) {
      // Converting Empty gives the type's starting value: 0, False or the null String. A Variant
      // stays Empty, and an array starts without dimensions.
      convert(m, value{}, s->kind, false, &s->held);
    }
    f.slots[i] = s;
  }
  int saved_line = m->current_line;
  int pc = 0;
  while (pc >= 0 && pc < p->step_count) {
    step& s = p->steps[pc++];
    m->current_line = s.line;
    if (s.counted) {
      m->lines[s.line].ran = true;
    }
    outcome o = execute(m, &f, s, &pc);
    // A refusal ends the whole run and passes no handler, since it means that the interpreter
    // cannot go on and not that the module failed.
    if (o == outcome::refused) {
      return o;
    }
    if (o == outcome::error) {
      // Without a handler, or with an error inside the handler, the caller gets the error. Err
      // stays filled for it, and its own run then looks for a handler in the same way.
      if (f.handler < 0 || f.handling) {
        m->current_line = saved_line;
        return o;
      }
      // From here to the end of the procedure the code counts as the handler, since Resume is not
      // compiled and cannot end it.
      f.handling = true;
      pc = f.handler;
    }
  }
  // Leaving a handler normally settles the error, so the caller finds Err empty. A procedure that
  // had no error leaves Err as it was.
  if (f.handling) {
    clear_error(m);
  }
  m->current_line = saved_line;
  *result = f.slots[p->local_count]->held;
  return outcome::done;
}

// --- Built-in functions -------------------------------------------------------------

struct argument_values {
  value v[4];
  int count;
};

// Evaluates a built-in's arguments from left to right after checking their number. most must not
// exceed 4, the size of the table in argument_values.
outcome evaluate_arguments(module* m, frame* f, node* n, int least, int most, argument_values* out) {
  if (n->argument_count < least || n->argument_count > most) {
    return refuse(m, m->current_line, "Wrong number of arguments", n->name);
  }
  out->count = n->argument_count;
  for (int i = 0; i < n->argument_count; ++i) {
    outcome o = evaluate(m, f, n->arguments[i], &out->v[i]);
    if (o != outcome::done) {
      return o;
    }
  }
  return outcome::done;
}

// Does not convert: a number where text is expected is refused and so noticed. The pointer leads
// into the value, or to an empty text when that is null.
outcome text_argument(module* m, const value& v, const wchar_t** text, size_t* size) {
  if (v.kind != type::string) {
    return refuse(m, m->current_line, "a number where this VBA takes a String");
  }
  *text = v.text == nullptr ? L"" : v.text;
  *size = length_of(v.text);
  return outcome::done;
}

outcome long_argument(module* m, const value& v, int64_t* number) {
  if (v.kind == type::string) {
    return refuse(m, m->current_line, "a String where this VBA takes a number");
  }
  return to_integer(m, v, type::long_, number);
}

outcome text_result(module* m, const wchar_t* text, size_t size, value* out) {
  wchar_t* made = SysAllocStringLen(text, static_cast<UINT>(size));
  // A null for a text that is not empty means that the allocation failed, which the module sees as
  // error 7.
  if (made == nullptr && size > 0) {
    return raise(m, 7);
  }
  *out = make_text(made);
  return outcome::done;
}

// Left$ and Left are one function here, so with with_dollar set the closing $ is taken off and the
// rest compared. For a name without such a form, such as Len, Len$ does not match.
bool named(const node* n, const char* name, bool with_dollar) {
  if (same_name(n->name, name)) {
    return true;
  }
  if (!with_dollar) {
    return false;
  }
  size_t size = wcslen(n->name);
  if (size < 2 || n->name[size - 1] != L'$') {
    return false;
  }
  wchar_t bare[32] = {};
  if (size > 31) {
    return false;
  }
  memcpy(bare, n->name, (size - 1) * sizeof(wchar_t));
  return same_name(bare, name);
}

// The array variable an argument names, for UBound, LBound and VarPtr.
slot* array_argument(frame* f, node* n) {
  if (n->kind != node_kind::name || n->arguments != nullptr) {
    return nullptr;
  }
  slot* s = find_local(f, n->name);
  return s != nullptr && s->array ? s : nullptr;
}

// A pointer a Declare gets: the address of a String's characters or of an
// array's element, with what it points into, so that the call can hand
// over a guarded copy instead.
struct pointer_source {
  uint8_t* data;  // the whole buffer
  size_t size;    // its bytes
  size_t offset;  // where the pointer points in it
  bool text;      // a String's characters: a zero follows them
};

// Finds the address for StrPtr or VarPtr and describes the buffer around it. call_declare uses the
// description to pass a guarded copy; a call of StrPtr or VarPtr in an ordinary expression uses
// the address alone.
outcome pointer_of(module* m, frame* f, node* n, int64_t* address, pointer_source* source) {
  *source = pointer_source{};
  if (named(n, "strptr", false)) {
    if (n->argument_count != 1) {
      return refuse(m, m->current_line, "Wrong number of arguments", n->name);
    }
    node* a = n->arguments[0];
    slot* s = (a->kind == node_kind::name && a->arguments == nullptr) ? find_local(f, a->name) : nullptr;
    wchar_t* text = nullptr;
    if (s != nullptr) {
      if (s->kind != type::string || s->array) {
        return raise(m, 13);
      }
      // The variable's own characters, so that what a DLL writes there is in the variable
      // afterwards. A null String gives address 0 and no source.
      text = s->held.text;
    } else {
      value v{};
      outcome o = evaluate(m, f, a, &v);
      if (o != outcome::done) {
        return o;
      }
      if (v.kind != type::string) {
        return raise(m, 13);
      }
      // A copy of its own, as VBA passes an expression.
      text = copy_text(v.text);
    }
    *address = static_cast<int64_t>(reinterpret_cast<intptr_t>(text));
    if (text != nullptr) {
      *source = pointer_source{reinterpret_cast<uint8_t*>(text), SysStringByteLen(text), 0, true};
    }
    return outcome::done;
  }
  // VarPtr: of an array's element, or of a variable.
  if (n->argument_count != 1) {
    return refuse(m, m->current_line, "Wrong number of arguments", n->name);
  }
  node* a = n->arguments[0];
  if (a->kind != node_kind::name) {
    return refuse(m, m->current_line, "VarPtr of what is not a variable");
  }
  slot* s = find_local(f, a->name);
  if (s == nullptr) {
    return refuse(m, m->current_line, "VarPtr of what is not a variable", a->name);
  }
  if (s->array) {
    if (a->arguments == nullptr) {
      return refuse(m, m->current_line, "VarPtr of a whole array");
    }
    int32_t at = 0;
    outcome o = index_of(m, f, s, a, &at);
    if (o != outcome::done) {
      return o;
    }
    // The source covers the whole array, not one element: with 0 To 9, VarPtr(b(4)) has offset 4
    // in 10 bytes, and the callee may go on to the last of them.
    size_t offset = static_cast<size_t>(at - s->held.bytes.lower);
    *address = static_cast<int64_t>(reinterpret_cast<intptr_t>(s->held.bytes.data + offset));
    *source = pointer_source{s->held.bytes.data, static_cast<size_t>(s->held.bytes.upper - s->held.bytes.lower + 1),
                             offset, false};
    return outcome::done;
  }
  return refuse(m, m->current_line, "VarPtr of other than an array's element");
}

outcome call_builtin(module* m, frame* f, node* n, value* out, bool* known) {
  *known = true;
  argument_values a{};
  outcome o = outcome::done;
  const wchar_t* text = nullptr;
  size_t size = 0;
  int64_t number = 0;
  // A name without brackets can only be one of these constants. The functions below need an
  // argument list.
  if (n->arguments == nullptr) {
    struct constant_name {
      const char* name;
      const wchar_t* text;
      int64_t number;
      type kind;
    };
    static const constant_name kConstants[] = {
        {"vbnullchar", L"\0", 1, type::string},  {"vbnullstring", nullptr, 0, type::string},
        {"vbcrlf", L"\r\n", 2, type::string},    {"true", nullptr, -1, type::boolean},
        {"false", nullptr, 0, type::boolean},    {"vbfromunicode", nullptr, 128, type::long_},
        {"vbunicode", nullptr, 64, type::long_},
    };
    for (const constant_name& c : kConstants) {
      if (same_name(n->name, c.name)) {
        // Made with the length from the table, because vbNullChar is one character that is itself
        // a zero. vbNullString stays null, which StrPtr shows as 0.
        if (c.kind == type::string) {
          *out = make_text(c.text == nullptr ? nullptr : bstr(c.text, static_cast<size_t>(c.number)));
        } else {
          *out = make(c.kind, c.number);
        }
        return outcome::done;
      }
    }
    *known = false;
    return outcome::done;
  }
  if (named(n, "len", false) || named(n, "lenb", false)) {
    o = evaluate_arguments(m, f, n, 1, 1, &a);
    if (o == outcome::done) {
      o = text_argument(m, a.v[0], &text, &size);
    }
    if (o == outcome::done) {
      // LenB gives the BSTR's bytes and Len whole characters: a String of 7 bytes made by StrConv
      // has LenB 7 and Len 3.
      size_t bytes = a.v[0].text == nullptr ? 0 : SysStringByteLen(a.v[0].text);
      *out = make(type::long_, static_cast<int64_t>(named(n, "len", false) ? bytes / 2 : bytes));
    }
    return o;
  }
  if (named(n, "left", true) || named(n, "right", true)) {
    o = evaluate_arguments(m, f, n, 2, 2, &a);
    if (o == outcome::done) {
      o = text_argument(m, a.v[0], &text, &size);
    }
    if (o == outcome::done) {
      o = long_argument(m, a.v[1], &number);
    }
    if (o != outcome::done) {
      return o;
    }
    if (number < 0) {
      return raise(m, 5);
    }
    // Asking for more than there is gives the whole text. For Right the piece starts size - take
    // characters in.
    size_t take = static_cast<size_t>(number) < size ? static_cast<size_t>(number) : size;
    return text_result(m, named(n, "left", true) ? text : text + size - take, take, out);
  }
  if (named(n, "mid", true)) {
    o = evaluate_arguments(m, f, n, 2, 3, &a);
    // -1 stands for a length that was not given; a negative one from the module raises error 5
    // below and so cannot be mistaken for it.
    int64_t length = -1;
    if (o == outcome::done) {
      o = text_argument(m, a.v[0], &text, &size);
    }
    if (o == outcome::done) {
      o = long_argument(m, a.v[1], &number);
    }
    if (o == outcome::done && a.count == 3) {
      o = long_argument(m, a.v[2], &length);
      if (o == outcome::done && length < 0) {
        return raise(m, 5);
      }
    }
    if (o != outcome::done) {
      return o;
    }
    if (number < 1) {
      return raise(m, 5);
    }
    // The position counts from 1, and one behind the text gives an empty result, not an error.
    // Mid$("hello", 2, 3) starts at 1, could take 4, takes 3 and gives "ell".
    size_t start = static_cast<size_t>(number) - 1 < size ? static_cast<size_t>(number) - 1 : size;
    size_t take = size - start;
    if (length >= 0 && static_cast<size_t>(length) < take) {
      take = static_cast<size_t>(length);
    }
    return text_result(m, text + start, take, out);
  }
  if (named(n, "instr", false)) {
    o = evaluate_arguments(m, f, n, 2, 3, &a);
    int64_t start = 1;
    int first = 0;
    if (o == outcome::done && a.count == 3) {
      o = long_argument(m, a.v[0], &start);
      // With three arguments the first is the start position, and the two texts move up by one.
      first = 1;
      if (o == outcome::done && start < 1) {
        return raise(m, 5);
      }
    }
    const wchar_t* within = nullptr;
    size_t within_size = 0;
    const wchar_t* sought = nullptr;
    size_t sought_size = 0;
    if (o == outcome::done) {
      o = text_argument(m, a.v[first], &within, &within_size);
    }
    if (o == outcome::done) {
      o = text_argument(m, a.v[first + 1], &sought, &sought_size);
    }
    if (o != outcome::done) {
      return o;
    }
    int64_t found = 0;
    // A start behind the text finds nothing, and this is tested before the empty search text,
    // which is otherwise found right at the start position.
    if (static_cast<size_t>(start) > within_size) {
      found = 0;
    } else if (sought_size == 0) {
      found = start;
    } else {
      // Starting from 3, a search for "b" in "abcabc" begins at index 2, matches at index 4 and
      // answers 5, as positions count from 1 in the whole text.
      for (size_t at = static_cast<size_t>(start) - 1; at + sought_size <= within_size; ++at) {
        if (memcmp(within + at, sought, sought_size * sizeof(wchar_t)) == 0) {
          found = static_cast<int64_t>(at) + 1;
          break;
        }
      }
    }
    *out = make(type::long_, found);
    return outcome::done;
  }
  if (named(n, "lcase", true) || named(n, "ucase", true)) {
    o = evaluate_arguments(m, f, n, 1, 1, &a);
    if (o == outcome::done) {
      o = text_argument(m, a.v[0], &text, &size);
    }
    if (o == outcome::done) {
      o = text_result(m, text, size, out);
    }
    if (o == outcome::done && size > 0) {
      // Mapped from the argument into the copy just made, which has the same length, so the
      // variable the text came from is not changed. An empty text is left out because LCMapStringW
      // fails on a length of 0.
      LCMapStringW(LOCALE_USER_DEFAULT, named(n, "ucase", true) ? LCMAP_UPPERCASE : LCMAP_LOWERCASE, a.v[0].text,
                   static_cast<int>(size), out->text, static_cast<int>(size));
    }
    return o;
  }
  if (named(n, "string", true)) {
    o = evaluate_arguments(m, f, n, 2, 2, &a);
    if (o == outcome::done) {
      o = long_argument(m, a.v[0], &number);
    }
    if (o != outcome::done) {
      return o;
    }
    int64_t code = 0;
    if (a.v[1].kind == type::string) {
      if (length_of(a.v[1].text) == 0) {
        return raise(m, 5);
      }
      code = a.v[1].text[0];
    } else {
      o = long_argument(m, a.v[1], &code);
      if (o != outcome::done) {
        return o;
      }
      if (code < 0 || code > 255) {
        return refuse(m, m->current_line, "String$ of a character code outside 0 to 255");
      }
    }
    if (number < 0) {
      return raise(m, 5);
    }
    // The storage comes with undefined contents, so the loop has to fill every character.
    wchar_t* made = SysAllocStringLen(nullptr, static_cast<UINT>(number));
    if (made == nullptr) {
      return raise(m, 7);
    }
    for (int64_t i = 0; i < number; ++i) {
      made[i] = static_cast<wchar_t>(code);
    }
    *out = make_text(made);
    return outcome::done;
  }
  if (named(n, "chrw", true)) {
    o = evaluate_arguments(m, f, n, 1, 1, &a);
    if (o == outcome::done) {
      o = long_argument(m, a.v[0], &number);
    }
    if (o != outcome::done) {
      return o;
    }
    // The negative half is allowed because AscW returns an Integer: ChrW(-1) and ChrW(65535) are
    // the same code unit, made equal by the mask below.
    if (number < -32768 || number > 65535) {
      return raise(m, 5);
    }
    auto c = static_cast<wchar_t>(number & 0xFFFF);
    return text_result(m, &c, 1, out);
  }
  if (named(n, "ascw", false)) {
    o = evaluate_arguments(m, f, n, 1, 1, &a);
    if (o == outcome::done) {
      o = text_argument(m, a.v[0], &text, &size);
    }
    if (o != outcome::done) {
      return o;
    }
    // There is no first character to return. Otherwise the code comes back as a signed Integer, so
    // a code unit of &H8000 or above is negative.
    if (size == 0) {
      return raise(m, 5);
    }
    *out = make(type::integer, static_cast<int16_t>(text[0]));
    return outcome::done;
  }
  if (named(n, "hex", true)) {
    o = evaluate_arguments(m, f, n, 1, 1, &a);
    if (o != outcome::done) {
      return o;
    }
    if (!is_integral(a.v[0].kind)) {
      return refuse(m, m->current_line, "Hex$ of other than a whole number");
    }
    // Hex of a negative Integer is its 16 bits, of a Long its 32.
    uint64_t bits = static_cast<uint64_t>(a.v[0].number);
    int width = a.v[0].kind == type::longlong ? 16 : (a.v[0].kind == type::long_ ? 8 : 4);
    // The mask cuts away the sign extension: -1 gives "FFFF" as an Integer and "FFFFFFFF" as a
    // Long. A LongLong needs no mask, and building one would shift by 64 bits, which C++ does not
    // define.
    if (width < 16) {
      bits &= (uint64_t{1} << (4 * width)) - 1;
    }
    wchar_t digits[16];
    int count = 0;
    do {
      // Filled from the right, lowest digit first, so leading zeros do not appear and 0 still
      // gives one digit.
      digits[15 - count++] = L"0123456789ABCDEF"[bits & 15];
      bits >>= 4;
    } while (bits != 0);
    return text_result(m, digits + 16 - count, static_cast<size_t>(count), out);
  }
  if (named(n, "strconv", false)) {
    o = evaluate_arguments(m, f, n, 2, 2, &a);
    if (o == outcome::done) {
      o = long_argument(m, a.v[1], &number);
    }
    if (o != outcome::done) {
      return o;
    }
    // vbFromUnicode: the characters become bytes of the ANSI code page, packed into a BSTR whose
    // byte length can be odd. Assigned to a Byte array, those bytes are its elements.
    if (number == 128) {
      o = text_argument(m, a.v[0], &text, &size);
      if (o != outcome::done) {
        return o;
      }
      int bytes =
          size == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
      auto* room = allocate_of<char>(static_cast<size_t>(bytes) + 1);
      if (bytes > 0) {
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), room, bytes, nullptr, nullptr);
      }
      *out = make_text(SysAllocStringByteLen(room, static_cast<UINT>(bytes)));
      return outcome::done;
    }
    // vbUnicode, the way back: bytes from an array or from a String's storage are read in the ANSI
    // code page, and the result is an ordinary String.
    if (number == 64) {
      const char* bytes = nullptr;
      int byte_count = 0;
      if (a.v[0].kind == type::bytes) {
        bytes = reinterpret_cast<const char*>(a.v[0].bytes.data);
        byte_count = a.v[0].bytes.dimensioned ? a.v[0].bytes.upper - a.v[0].bytes.lower + 1 : 0;
      } else if (a.v[0].kind == type::string) {
        bytes = reinterpret_cast<const char*>(a.v[0].text);
        byte_count = a.v[0].text == nullptr ? 0 : static_cast<int>(SysStringByteLen(a.v[0].text));
      } else {
        return raise(m, 13);
      }
      int wide = byte_count == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, bytes, byte_count, nullptr, 0);
      wchar_t* made = SysAllocStringLen(nullptr, static_cast<UINT>(wide));
      if (wide > 0) {
        MultiByteToWideChar(CP_ACP, 0, bytes, byte_count, made, wide);
      }
      *out = make_text(made);
      return outcome::done;
    }
    return refuse(m, m->current_line, "StrConv other than vbFromUnicode or vbUnicode");
  }
  if (named(n, "ubound", false) || named(n, "lbound", false)) {
    if (n->argument_count != 1) {
      return refuse(m, m->current_line, "UBound or LBound of other than one dimension");
    }
    slot* s = array_argument(f, n->arguments[0]);
    if (s == nullptr) {
      return refuse(m, m->current_line, "UBound or LBound of what is not an array variable");
    }
    // An array before its first ReDim has no bounds to report, so this is error 9, as for an index
    // into it.
    if (!s->held.bytes.dimensioned) {
      return raise(m, 9);
    }
    *out = make(type::long_, named(n, "ubound", false) ? s->held.bytes.upper : s->held.bytes.lower);
    return outcome::done;
  }
  if (named(n, "strptr", false) || named(n, "varptr", false)) {
    pointer_source source{};
    o = pointer_of(m, f, n, &number, &source);
    // The address has the type LongPtr stands for on this host. The source is not used, so an
    // address kept in a variable later reaches a DLL as it is, without a guarded copy.
    if (o == outcome::done) {
      *out = make(m->where.win64 ? type::longlong : type::long_, number);
    }
    return o;
  }
  if (named(n, "cverr", false)) {
    o = evaluate_arguments(m, f, n, 1, 1, &a);
    if (o == outcome::done) {
      o = long_argument(m, a.v[0], &number);
    }
    if (o == outcome::done) {
      if (number < 0 || number > 65535) {
        return raise(m, 5);
      }
      *out = make(type::error, number);
    }
    return o;
  }
  if (named(n, "cstr", false) || named(n, "clng", false) || named(n, "cint", false)) {
    o = evaluate_arguments(m, f, n, 1, 1, &a);
    if (o == outcome::done) {
      type to = named(n, "cstr", false) ? type::string : (named(n, "clng", false) ? type::long_ : type::integer);
      o = convert(m, a.v[0], to, false, out);
    }
    return o;
  }
  *known = false;
  return outcome::done;
}

// --- Declares -------------------------------------------------------------------------

// A copy of a buffer whose end meets a page no call may read or write: a
// store past it faults at once, in the call that made it. A String's copy
// keeps its terminating zero before that page, which a callee may read.
struct guarded {
  // One buffer lent to a DLL: where the copy lies and where its bytes belong, which unguard needs
  // to bring changes home.
  rueckgabe::testing::guarded mapping;
  uint8_t* copy;
  pointer_source source;
};

// A String keeps its length before it and its zero after it, as a BSTR
// does; past them, as past an array's last element, nothing can be read.
bool guard(const pointer_source& source, guarded* g) {
  size_t header = source.text ? 4 : 0;
  size_t trailer = source.text ? 2 : 0;
  // Room for just what a BSTR has, so that its last byte touches the closed page. "abc" takes 4
  // bytes of length, 6 of text and 2 of zero, 12 in all; the copy then starts 8 bytes before the
  // end and the length 12 before it.
  g->mapping = rueckgabe::testing::guard_after(header + source.size + trailer);
  if (g->mapping.base == nullptr) {
    return false;
  }
  g->copy = reinterpret_cast<uint8_t*>(g->mapping.end) - trailer - source.size;
  if (source.text) {
    auto length = static_cast<uint32_t>(source.size);
    memcpy(g->copy - 4, &length, 4);
  }
  memcpy(g->copy, source.data, source.size);
  g->source = source;
  return true;
}

// Brings back what the DLL wrote, so the String or array has it after the call, then gives up the
// mapping. On the ways out before the call the mapping is released without this.
void unguard(guarded* g) {
  memcpy(g->source.data, g->copy, g->source.size);
  rueckgabe::testing::release(g->mapping);
}

// The bytes a ByRef parameter of this type covers, so the guarded copy ends where the variable
// does and a wider write by the DLL faults.
size_t size_of(type t) {
  switch (t) {
    case type::byte:
      return 1;
    case type::boolean:
    case type::integer:
      return 2;
    case type::long_:
      return 4;
    default:
      return 8;
  }
}

#if defined(__i386__)
// stdcall: the arguments pushed right to left, the callee pops them; a
// callee that pops another count than was pushed is VBA's error 49.
intptr_t call_address(void* address, const intptr_t* arguments, int count, bool* balanced) {
  intptr_t result = 0;
  intptr_t moved = 0;
  // esi keeps the stack pointer from before the pushes. Arguments go on from the last to the
  // first: with a count of 2, arguments[1], then arguments[0]. After the call the distance from
  // esi is 0 when the callee popped just what was pushed; the stack is put back from esi in any
  // case, so the run can go on.
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edi,%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "calll *%%ebx\n\t"
      "movl %%esp, %%ecx\n\t"
      "subl %%esi, %%ecx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result), "=c"(moved)
      : "b"(address), "D"(arguments), "1"(count)
      : "esi", "edx", "memory", "cc");
  *balanced = moved == 0;
  return result;
}
#else
// x64 and ARM64: the caller owns the stack, so passing the most a Declare
// here has, the unused ones zero, calls any of them.
intptr_t call_address(void* address, const intptr_t* arguments, int count, bool* balanced) {
  static_cast<void>(count);
  using twelve = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t, intptr_t, intptr_t);
  auto* function = reinterpret_cast<twelve>(address);
  *balanced = true;
  // All twelve words are read, so the caller's table has to have twelve entries with zeros after
  // the real ones. call_declare makes it so and refuses Declares with more parameters.
  return function(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], arguments[6],
                  arguments[7], arguments[8], arguments[9], arguments[10], arguments[11]);
}
#endif

outcome bind(module* m, declared* d) {
  // The lookup happens once per Declare. A failed one is not remembered, so the next call tries
  // again and raises the error again.
  if (d->address != nullptr) {
    return outcome::done;
  }
  HMODULE library = LoadLibraryW(d->library);
  if (library == nullptr) {
    text_out says{};
    // The message is built as UTF-8 with the text helpers and then widened, because raise takes a
    // wide description.
    put(says, "File not found: ");
    put_wide(says, d->library, wcslen(d->library));
    auto* wide = allocate_of<wchar_t>(says.size + 1);
    MultiByteToWideChar(CP_UTF8, 0, says.data, static_cast<int>(says.size), wide, static_cast<int>(says.size));
    return raise(m, 48, wide);
  }
  char entry[128] = {};
  size_t size = wcslen(d->entry);
  for (size_t i = 0; i < size && i < 127; ++i) {
    entry[i] = static_cast<char>(d->entry[i]);
  }
  bool hidden = false;
  for (int i = 0; i < m->hidden_count; ++i) {
    // A hidden export takes the same way as a missing one, error 453, although the library has
    // been loaded.
    hidden = hidden || same_name(m->hidden[i], d->entry);
  }
  FARPROC address = hidden ? nullptr : GetProcAddress(library, entry);
  if (address == nullptr) {
    text_out says{};
    put(says, "Can't find DLL entry point ");
    put(says, entry);
    put(says, " in ");
    put_wide(says, d->library, wcslen(d->library));
    auto* wide = allocate_of<wchar_t>(says.size + 1);
    MultiByteToWideChar(CP_UTF8, 0, says.data, static_cast<int>(says.size), wide, static_cast<int>(says.size));
    return raise(m, 453, wide);
  }
  d->address = reinterpret_cast<void*>(address);
  return outcome::done;
}

// A result of the DLL is freed once, by the module: a second free, or one
// never made, ends the run (VBA would corrupt Office's heap or leak it).
outcome hold_result(module* m, intptr_t result) {
  // The allocator may hand out an address again after it was freed. Such an address is a live
  // result now, and leaving it in the ring would make its proper release look like a second one.
  for (intptr_t& freed : m->freed_results) {
    if (freed == result) {
      freed = 0;
    }
  }
  if (m->held_count == 16) {
    return refuse(m, m->current_line, "more than 16 results of rueckgabe.dll held unfreed");
  }
  m->held_results[m->held_count++] = result;
  return outcome::done;
}

outcome free_result(module* m, intptr_t result) {
  // Checked before SysFreeString is really called, so a second release stops the run before it
  // reaches the heap. A null is let through, as SysFreeString allows it.
  for (intptr_t freed : m->freed_results) {
    if (result != 0 && freed == result) {
      return refuse(m, m->current_line, "SysFreeString of a result of rueckgabe.dll already freed");
    }
  }
  for (int i = 0; i < m->held_count; ++i) {
    if (m->held_results[i] == result) {
      // The last entry moves into the gap, since the order of the held results does not matter.
      // The address then enters the ring of freed ones, which remembers the latest 16.
      m->held_results[i] = m->held_results[--m->held_count];
      m->freed_results[m->freed_next] = result;
      m->freed_next = (m->freed_next + 1) % 16;
    }
  }
  return outcome::done;
}

// Evaluates the arguments, lends guarded copies of the buffers, binds the export, calls it and
// brings the changes back. An error in an argument therefore comes before a missing DLL, and an
// error before the call leaves the module's variables untouched by it.
outcome call_declare(module* m, frame* f, declared* d, node* n, value* result) {
  if (n->argument_count != d->parameter_count) {
    return refuse(m, m->current_line, "Wrong number of arguments", d->name);
  }
  intptr_t arguments[12] = {};
  guarded guards[12] = {};
  // Runs parallel to guards: the variable behind a ByRef argument, or null for a buffer given by
  // StrPtr or VarPtr.
  slot* written[12] = {};
  int guard_count = 0;
  if (d->parameter_count > 12) {
    return refuse(m, m->current_line, "a Declare of more than 12 parameters", d->name);
  }
  outcome o = outcome::done;
  for (int i = 0; i < d->parameter_count && o == outcome::done; ++i) {
    parameter& p = d->parameters[i];
    node* a = n->arguments[i];
    int64_t number = 0;
    pointer_source source{};
    // Recognized only when written directly as the argument, and not when the module has a
    // variable or procedure of that name. Then the buffer behind the address is known and can be
    // guarded.
    bool pointer = a->kind == node_kind::name && (named(a, "strptr", false) || named(a, "varptr", false)) &&
                   find_local(f, a->name) == nullptr && find_procedure(m, a->name) == nullptr;
    if (p.by_value && pointer) {
      o = pointer_of(m, f, a, &number, &source);
      // The parameter has to be as wide as the host's pointer, or the address would be cut:
      // LongLong under Win64, Long otherwise.
      if (o == outcome::done && (p.kind != (m->where.win64 ? type::longlong : type::long_))) {
        return refuse(m, m->current_line, "a pointer to a parameter narrower than a pointer", p.name);
      }
    } else if (p.by_value) {
      value v{};
      o = evaluate(m, f, a, &v);
      if (o == outcome::done) {
        o = to_integer(m, v, p.kind, &number);
      }
    } else {
      // ByRef: the variable's own storage, guarded as the rest.
      slot* s = (a->kind == node_kind::name && a->arguments == nullptr) ? find_local(f, a->name) : nullptr;
      // The DLL reads and writes the variable's bytes, so no conversion can stand between them and
      // the types have to be the same.
      if (s == nullptr || s->array || s->kind != p.kind) {
        return refuse(m, m->current_line, "ByRef argument type mismatch", p.name);
      }
      // The value lies in the low bytes of the 64-bit number, which come first on these
      // little-endian targets, so its address serves for any width.
      source = pointer_source{reinterpret_cast<uint8_t*>(&s->held.number), size_of(p.kind), 0, false};
      written[guard_count] = s;
    }
    if (o != outcome::done) {
      return o;
    }
    // A null String has no buffer: it is passed as 0 and takes up no guard.
    if (source.data != nullptr) {
      if (!guard(source, &guards[guard_count])) {
        return raise(m, 7);
      }
      number = static_cast<int64_t>(reinterpret_cast<intptr_t>(guards[guard_count].copy + source.offset));
      ++guard_count;
    }
    // The bits as the parameter's type has them, widened as the platform
    // passes a narrower integer; ByRef passes the address whole.
    switch (p.by_value ? p.kind : type::longlong) {
      case type::integer:
        number = static_cast<int16_t>(number);
        break;
      case type::byte:
        number = static_cast<uint8_t>(number);
        break;
      case type::long_:
        number = static_cast<int32_t>(number);
        break;
      default:
        break;
    }
    arguments[i] = static_cast<intptr_t>(number);
  }
  o = bind(m, d);
  if (o != outcome::done) {
    // The DLL has not been called, so there is nothing to copy back and the mappings are just
    // released.
    for (int i = 0; i < guard_count; ++i) {
      rueckgabe::testing::release(guards[i].mapping);
    }
    return o;
  }
  bool from_dll = d->function && same_name(L"rueckgabe.dll", d->library);
  // Releases are recognized by library and export, whatever name the Declare gives them. The
  // bookkeeping comes before the call, so that a refused release never happens.
  if (same_name(L"oleaut32", d->library) && same_name(L"SysFreeString", d->entry)) {
    o = free_result(m, arguments[0]);
    if (o != outcome::done) {
      for (int i = 0; i < guard_count; ++i) {
        rueckgabe::testing::release(guards[i].mapping);
      }
      return o;
    }
  }
  bool balanced = true;
  // A DLL that sets no error then leaves Err.LastDllError at 0, and not at something bind or the
  // guards left behind.
  SetLastError(0);
  intptr_t answer = call_address(d->address, arguments, d->parameter_count, &balanced);
  if (from_dll && answer != 0) {
    o = hold_result(m, answer);
    if (o != outcome::done) {
      return o;
    }
  }
  // Read before the guards are given up, because releasing memory may itself change the thread's
  // last error.
  m->last_dll_error = static_cast<int32_t>(GetLastError());
  for (int i = 0; i < guard_count; ++i) {
    unguard(&guards[i]);
    if (written[i] != nullptr) {
      // What the DLL wrote, as the variable's type reads it.
      slot* s = written[i];
      // The copy back replaced only the low bytes, and the upper ones still belong to the old
      // value. A Long of -1 overwritten with 5 now reads FFFFFFFF00000005 in hexadecimal, and
      // taking the low 32 bits with their sign gives 5.
      int64_t bits = s->held.number;
      if (s->kind == type::integer || s->kind == type::boolean) {
        bits = static_cast<int16_t>(bits);
      } else if (s->kind == type::long_) {
        bits = static_cast<int32_t>(bits);
      } else if (s->kind == type::byte) {
        bits = static_cast<uint8_t>(bits);
      }
      s->held.number = bits;
    }
  }
  // Raised after the buffers have come home: the DLL did run, and its writes stand although the
  // module gets error 49.
  if (!balanced) {
    return raise(m, 49);
  }
  if (d->function) {
    int64_t bits = answer;
    // A function returning a narrow type defines only the low part of the register. Cutting to the
    // declared type and extending again turns 00000000FFFFFFFF into -1 for a Long.
    if (d->result == type::long_) {
      bits = static_cast<int32_t>(answer);
    } else if (d->result == type::integer) {
      bits = static_cast<int16_t>(answer);
    } else if (d->result == type::byte) {
      bits = static_cast<uint8_t>(answer);
    }
    *result = make(d->result, bits);
  }
  return outcome::done;
}

}  // namespace

// --- The API ---------------------------------------------------------------------

module* load(const char* bytes, size_t size, host where) {
  // A module comes back even when the text was refused, so the caller has to ask refusal() before
  // using it. storage_left is set to -1 because the zeroed 0 would refuse the first array.
  auto* m = allocate_of<module>(1);
  m->where = where;
  m->storage_left = -1;
  // The module's bytes are read in code page 1252 whatever the machine's own is, so the tests see
  // the same characters everywhere.
  int wide = size == 0 ? 0 : MultiByteToWideChar(1252, 0, bytes, static_cast<int>(size), nullptr, 0);
  auto* text = allocate_of<wchar_t>(static_cast<size_t>(wide) + 1);
  if (wide > 0) {
    MultiByteToWideChar(1252, 0, bytes, static_cast<int>(size), text, wide);
  }
  logical_line* lines = nullptr;
  int count = 0;
  if (!load_lines(m, text, static_cast<size_t>(wide), &lines, &count) || !compile(m, lines, count)) {
    return m;
  }
  return m;
}

// Null means that nothing has been refused so far. The text can also appear later, since calls
// refuse too.
const char* refusal(const module* of) { return of->refused.size == 0 ? nullptr : of->refused.data; }
int refusal_line(const module* of) { return of->refused_line; }

// Runs a procedure from outside, Private ones included. The arguments are converted into slots
// made here, so what the procedure assigns to a ByRef parameter is not seen by the caller of this
// function.
outcome call(module* in, const char* name, const value* arguments, int count, value* result) {
  // A refusal, from loading or from an earlier call, is final for the module.
  if (in->refused.size != 0) {
    return outcome::refused;
  }
  procedure* p = nullptr;
  for (int i = 0; i < in->procedure_count; ++i) {
    if (same_name(in->procedures[i].name, name)) {
      p = &in->procedures[i];
    }
  }
  if (p == nullptr) {
    text_out says{};
    put(says, "no procedure named ");
    put(says, name);
    return refuse(in, 0, says.data);
  }
  if (count > p->parameter_count || count > 16) {
    return refuse(in, p->line, "Wrong number of arguments");
  }
  // Each argument in a variable of the caller's, as VBA code would pass it.
  auto** slots = allocate_of<slot*>(16);
  for (int i = 0; i < p->parameter_count; ++i) {
    parameter& q = p->parameters[i];
    auto* s = allocate_of<slot>(1);
    s->kind = q.kind;
    s->array = q.array;
    if (i >= count) {
      if (!q.optional) {
        return refuse(in, p->line, "Argument not optional", q.name);
      }
      value v{};
      // As in call_procedure, a default is evaluated without a frame; without one the conversion
      // below starts from Empty.
      if (q.default_value != nullptr && evaluate(in, nullptr, q.default_value, &v) != outcome::done) {
        return outcome::error;
      }
      if (convert(in, v, q.kind, false, &s->held) != outcome::done) {
        return outcome::error;
      }
    } else if (convert(in, arguments[i], q.kind, q.array, &s->held) != outcome::done) {
      return outcome::error;
    }
    slots[i] = s;
  }
  // After this, error_number tells about this call and not about an earlier one.
  clear_error(in);
  value made{};
  outcome o = run(in, p, slots, &made);
  *result = made;
  // Checked after success and after an error alike, as the module has to free its results on both
  // ways out. A result still held turns either outcome into a refusal.
  if (o != outcome::refused && in->held_count > 0) {
    return refuse(in, p->line, "a result of rueckgabe.dll never freed, by", p->name);
  }
  return o;
}

long error_number(const module* of) { return of->err_number; }

// As UTF-8 in a new buffer for each call, and an empty text when Err is clear.
const char* error_description(const module* of) {
  text_out out{};
  put_wide(out, of->err_description == nullptr ? L"" : of->err_description, length_of(of->err_description));
  return out.data;
}

// Hands over what was printed since the last call and starts afresh. The next output gets a new
// buffer, so the text returned here does not change.
const char* printed(module* of) {
  const char* said = of->printed.data == nullptr ? "" : of->printed.data;
  of->printed = text_out{};
  return said;
}

// 0 refuses the next array, 2 grants two and refuses the third, -1 lifts the limit.
void limit_storage(module* in, int32_t requests) { in->storage_left = requests; }

// Works for Declares that have not been called successfully looked up yet, as bind keeps an
// address once found. Names beyond the eighth are ignored.
void hide_export(module* in, const char* name) {
  if (in->hidden_count < 8) {
    size_t size = strlen(name);
    auto* wide = allocate_of<wchar_t>(size + 1);
    for (size_t i = 0; i < size; ++i) {
      wide[i] = static_cast<wchar_t>(name[i]);
    }
    in->hidden[in->hidden_count++] = wide;
  }
}

int line_count(const module* of) { return of->line_total; }
// Lines count from 1, and a number outside the module answers false.
bool executable(const module* of, int line) {
  return line >= 1 && line <= of->line_total && of->lines[line].executable;
}
bool ran(const module* of, int line) { return line >= 1 && line <= of->line_total && of->lines[line].ran; }

// The line without its indentation, as UTF-8. The number has to be between 1 and line_count(),
// since the table is read directly.
const char* line_text(const module* of, int line) {
  text_out out{};
  const wchar_t* text = of->lines[line].text == nullptr ? L"" : of->lines[line].text;
  put_wide(out, text, wcslen(text));
  return out.data == nullptr ? "" : out.data;
}

value string_value(const wchar_t* text, size_t length) { return make_text(bstr(text, length)); }
value long_value(int32_t number) { return make(type::long_, number); }
// -1 is how the interpreter stores True, for the sake of the bitwise operators.
value boolean_value(bool truth) { return make(type::boolean, truth ? -1 : 0); }

value bytes_value(const uint8_t* data, int32_t size) {
  value v{};
  v.kind = type::bytes;
  // A negative size makes an array without dimensions, while 0 makes one with bounds 0 To -1,
  // whose UBound is -1 and raises no error.
  if (size >= 0) {
    v.bytes.dimensioned = true;
    v.bytes.upper = size - 1;
    v.bytes.data = allocate_of<uint8_t>(static_cast<size_t>(size));
    memcpy(v.bytes.data, data, static_cast<size_t>(size));
  }
  return v;
}

// A readable form for test messages: type first, then the contents, such as "Long 5" or "Byte() 0A
// FF".
const char* shown(const value& what) {
  text_out out{};
  static const char* const kNames[] = {"Empty",    "Boolean", "Byte",   "Integer", "Long",
                                       "LongLong", "String",  "Byte()", "Error",   "Variant"};
  // The names are picked by the enumeration's number, so their order has to follow that of type.
  put(out, kNames[static_cast<int>(what.kind)]);
  switch (what.kind) {
    case type::boolean:
      put(out, what.number != 0 ? " True" : " False");
      break;
    case type::string:
      put(out, " ");
      put_wide(out, what.text == nullptr ? L"" : what.text, length_of(what.text));
      break;
    case type::bytes:
      if (!what.bytes.dimensioned) {
        put(out, " undimensioned");
      }
      // Counts from the start of the storage and not from the lower bound, so arrays with other
      // bounds than 0 show the same bytes.
      for (int32_t i = 0; what.bytes.dimensioned && i <= what.bytes.upper - what.bytes.lower; ++i) {
        static const char kHex[] = "0123456789ABCDEF";
        char pair[4] = {' ', kHex[what.bytes.data[i] >> 4], kHex[what.bytes.data[i] & 15], 0};
        put(out, pair);
      }
      break;
    case type::empty:
    case type::variant:
      break;
    default:
      put(out, " ");
      put_number(out, what.number);
      break;
  }
  return out.data;
}

}  // namespace vba
