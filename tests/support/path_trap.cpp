#include "path_trap.h"

#include <string.h>  // NOLINT(modernize-deprecated-headers): msvcrt.dll's, with no C++ library

// Written for a program with no C runtime but the system's C library: the
// map is read with the system's file calls and taken apart in place.
namespace rueckgabe::testing {
namespace {

// A piece of the map's text.
struct word {
  const char* at;
  size_t size;
};

bool is(word w, const char* text) { return strlen(text) == w.size && memcmp(w.at, text, w.size) == 0; }

bool starts(word w, const char* text) {
  const size_t size = strlen(text);
  return size <= w.size && memcmp(w.at, text, size) == 0;
}

bool contains(word w, const char* text) {
  for (size_t from = 0; from < w.size; ++from) {
    if (starts({w.at + from, w.size - from}, text)) {
      return true;
    }
  }
  return false;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool is_hex(word w, size_t from = 0) {
  if (w.size <= from) {
    return false;
  }
  for (size_t i = from; i < w.size; ++i) {
    if (hex_digit(w.at[i]) < 0) {
      return false;
    }
  }
  return true;
}

unsigned long long hex_of(word w) {
  unsigned long long value = 0;
  for (size_t i = 0; i < w.size && hex_digit(w.at[i]) >= 0; ++i) {
    value = value << 4U | static_cast<unsigned>(hex_digit(w.at[i]));
  }
  return value;
}

struct map_symbol {
  unsigned long long address;
  word name;
  word section;  // as the map names it: ".text...", or "0001"
  word object;
};

// The object holding the export, whose known address ties the map's
// addresses to the loaded image; a path's object is its row's name and this.
constexpr char kShellObject[] = "dllmain.cpp.obj";
constexpr char kObjectEnd[] = ".cpp.obj";
constexpr size_t kObjectRoom = 64;

bool same(word a, word b) { return a.size == b.size && memcmp(a.at, b.at, a.size) == 0; }

bool is_code(const map_symbol& symbol, word code_section) {
  return same(symbol.section, code_section) || starts(symbol.section, ".text");
}

bool is_export(word name) { return is(name, "test") || is(name, "test@4") || is(name, "_test@4"); }

constexpr int kWords = 8;

struct reader {
  map_symbol* symbols;
  size_t count;
  size_t capacity;
  word section;
  word object;
};

// One line of either dialect. MSVC-style: "0001:00000820 name va [f] lib:object".
// GNU: an input section " .text 0x... 0x... archive(object)", its name
// alone on a line when long, then its symbols "0x... name".
void read_line(word line, reader& state) {
  word words[kWords];
  size_t count = 0;
  size_t i = 0;
  while (i < line.size) {
    while (i < line.size && (line.at[i] == ' ' || line.at[i] == '\t' || line.at[i] == '\r')) {
      ++i;
    }
    const size_t from = i;
    while (i < line.size && line.at[i] != ' ' && line.at[i] != '\t' && line.at[i] != '\r') {
      ++i;
    }
    if (i > from) {
      if (count < kWords) {
        words[count] = {line.at + from, i - from};
      }
      ++count;
    }
  }
  if (count == 0) {
    return;
  }
  const word last = words[count < kWords ? count - 1 : kWords - 1];
  const word first = words[0];
  if (count >= 4 && first.size == 13 && first.at[4] == ':' && is_hex({first.at, 4}) && is_hex(first, 5) &&
      is_hex(words[2])) {
    if (state.count < state.capacity) {
      state.symbols[state.count++] = {hex_of(words[2]), words[1], {first.at, 4}, last};
    }
    return;
  }
  if (first.at[0] == '.' || first.at[0] == '*') {
    state.section = first;
    state.object = count == 4 ? words[3] : word{nullptr, 0};
    return;
  }
  if (count == 3 && starts(first, "0x") && starts(words[1], "0x")) {
    state.object = words[2];  // the rest of a long section name's line
    return;
  }
  if (count >= 2 && starts(first, "0x") && !starts(words[1], "0x") && !contains(line, " = ") &&
      state.object.size != 0 && state.count < state.capacity) {
    // The name is the rest of the line.
    size_t end = line.size;
    while (end > 0 && (line.at[end - 1] == ' ' || line.at[end - 1] == '\r')) {
      --end;
    }
    const auto name_at = static_cast<size_t>(words[1].at - line.at);
    state.symbols[state.count++] = {
        hex_of({first.at + 2, first.size - 2}), {words[1].at, end - name_at}, state.section, state.object};
  }
}

void say(const char* text) {
  DWORD size = 0;
  while (text[size] != '\0') {
    ++size;
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, size, &written, nullptr);
}

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the
// image the traps are in, set once before the first call.
ULONG_PTR image_start = 0;
ULONG_PTR image_end = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

LONG CALLBACK on_trap(EXCEPTION_POINTERS* info) {
  const auto at = reinterpret_cast<ULONG_PTR>(info->ExceptionRecord->ExceptionAddress);
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT || at < image_start || at >= image_end) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  char digits[2 * sizeof(ULONG_PTR) + 1];
  ULONG_PTR offset = at - image_start;
  for (size_t i = sizeof digits - 1; i-- > 0;) {
    digits[i] = "0123456789abcdef"[offset & 15U];
    offset >>= 4U;
  }
  digits[sizeof digits - 1] = '\0';
  say("a denied code path ran: trap at image offset 0x");
  say(digits);
  say("\n");
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The whole of a file, in memory of its own that the caller releases.
word read_whole(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {nullptr, 0};
  }
  const DWORD size = GetFileSize(file, nullptr);
  auto* bytes = size == INVALID_FILE_SIZE
                    ? nullptr
                    : static_cast<char*>(VirtualAlloc(nullptr, size + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD read = 0;
  const bool whole = bytes != nullptr && ReadFile(file, bytes, size, &read, nullptr) != FALSE && read == size;
  CloseHandle(file);
  if (!whole) {
    if (bytes != nullptr) {
      VirtualFree(bytes, 0, MEM_RELEASE);
    }
    return {nullptr, 0};
  }
  return {bytes, size};
}

// Traps the functions of one object; false when it has none or one lies
// outside the image.
bool trap_object(const reader& state, const map_symbol& exported, unsigned char* test_at, const char* object) {
  // Code the linker folded with another object's (identical functions) is
  // not the path's alone and stays as it is.
  size_t traps = 0;
  for (size_t i = 0; i < state.count; ++i) {
    const map_symbol& symbol = state.symbols[i];
    if (!contains(symbol.object, object) || !is_code(symbol, exported.section)) {
      continue;
    }
    bool shared = false;
    for (size_t j = 0; j < state.count; ++j) {
      shared = shared || (state.symbols[j].address == symbol.address && !contains(state.symbols[j].object, object));
    }
    unsigned char* at = test_at + static_cast<ULONG_PTR>(symbol.address - exported.address);
    const auto where = reinterpret_cast<ULONG_PTR>(at);
    if (where < image_start || where >= image_end) {
      return false;
    }
    if (shared) {
      continue;
    }
    DWORD previous = 0;
    if (VirtualProtect(at, 1, PAGE_EXECUTE_READWRITE, &previous) == 0) {
      return false;
    }
    *at = 0xCC;  // int3 on x86; ARM64 has one path, never denied
    VirtualProtect(at, 1, previous, &previous);
    ++traps;
  }
  if (traps == 0) {
    say("trap_paths: the link map names no function of ");
    say(object);
    say("\n");
    return false;
  }
  return true;
}

bool set_traps(HMODULE module, word map, reader& state, const char* const* names, int count) {
  for (size_t from = 0; from < map.size;) {
    size_t end = from;
    while (end < map.size && map.at[end] != '\n') {
      ++end;
    }
    read_line({map.at + from, end - from}, state);
    from = end + 1;
  }

  const map_symbol* exported = nullptr;
  for (size_t i = 0; i < state.count; ++i) {
    if (is_export(state.symbols[i].name) && contains(state.symbols[i].object, kShellObject)) {
      exported = &state.symbols[i];
    }
  }
  auto* test_at = reinterpret_cast<unsigned char*>(GetProcAddress(module, "test"));
  if (exported == nullptr || test_at == nullptr) {
    say("trap_paths: no link map beside the image, or it lacks the export\n");
    return false;
  }
  image_start = reinterpret_cast<ULONG_PTR>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image_start + static_cast<DWORD>(dos->e_lfanew));
  image_end = image_start + headers->OptionalHeader.SizeOfImage;

  AddVectoredExceptionHandler(1, on_trap);
  for (int row = 0; row < count; ++row) {
    char object[kObjectRoom];
    size_t at = 0;
    for (const char* c = names[row]; *c != '\0' && at + sizeof kObjectEnd < kObjectRoom; ++c) {
      object[at++] = *c;
    }
    for (const char c : kObjectEnd) {
      object[at++] = c;
    }
    if (!trap_object(state, *exported, test_at, object)) {
      return false;
    }
  }
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  return true;
}

}  // namespace

bool trap_paths(HMODULE module, const char* const* names, int count) {
  WCHAR path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length < 4 || length >= MAX_PATH) {
    return false;
  }
  path[length - 3] = 'm';
  path[length - 2] = 'a';
  path[length - 1] = 'p';
  const word map = read_whole(path);
  if (map.at == nullptr) {
    say("trap_paths: cannot read the link map beside the image\n");
    return false;
  }
  // At most one symbol per line of the map.
  size_t lines = 1;
  for (size_t i = 0; i < map.size; ++i) {
    lines += map.at[i] == '\n' ? 1 : 0;
  }
  reader state{static_cast<map_symbol*>(
                   VirtualAlloc(nullptr, lines * sizeof(map_symbol), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)),
               0,
               lines,
               {nullptr, 0},
               {nullptr, 0}};
  const bool set = state.symbols != nullptr && set_traps(module, map, state, names, count);
  if (state.symbols != nullptr) {
    VirtualFree(state.symbols, 0, MEM_RELEASE);
  }
  VirtualFree(const_cast<char*>(map.at), 0, MEM_RELEASE);
  return set;
}

}  // namespace rueckgabe::testing
