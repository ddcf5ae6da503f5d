#include "avx2_trap.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace rueckgabe::testing {
namespace {

// The object the AVX2 path is built in, and the one holding the export,
// whose known address ties the map's addresses to the loaded image.
constexpr char kAvx2Object[] = "avx2.cpp.obj";
constexpr char kShellObject[] = "dllmain.cpp.obj";

struct map_symbol {
  std::uint64_t address;
  std::string name;
  std::string section;  // as the map names it: ".text...", or "0001"
  std::string object;
};

bool is_hex(const std::string& word, std::size_t from = 0) {
  return word.size() > from && word.find_first_not_of("0123456789abcdefABCDEF", from) == std::string::npos;
}

std::uint64_t hex_of(const std::string& word) { return std::stoull(word, nullptr, 16); }

bool is_code(const map_symbol& symbol, const std::string& code_section) {
  return symbol.section == code_section || symbol.section.rfind(".text", 0) == 0;
}

bool is_export(const std::string& name) { return name == "test" || name == "test@4" || name == "_test@4"; }

// One line of either dialect. MSVC-style: "0001:00000820 name va [f] lib:object".
// GNU: an input section " .text 0x... 0x... archive(object)", its name
// alone on a line when long, then its symbols "0x... name".
void read_line(const std::string& line, std::string& section, std::string& object, std::vector<map_symbol>& symbols) {
  std::istringstream in(line);
  const std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  if (words.empty()) {
    return;
  }
  const std::string& first = words[0];
  if (words.size() >= 4 && first.size() == 13 && first[4] == ':' && is_hex(first.substr(0, 4)) && is_hex(first, 5) &&
      is_hex(words[2])) {
    symbols.push_back({hex_of(words[2]), words[1], first.substr(0, 4), words.back()});
    return;
  }
  if (first[0] == '.' || first[0] == '*') {
    section = first;
    object = words.size() == 4 ? words[3] : "";
    return;
  }
  if (words.size() == 3 && first.rfind("0x", 0) == 0 && words[1].rfind("0x", 0) == 0) {
    object = words[2];  // the rest of a long section name's line
    return;
  }
  if (words.size() >= 2 && first.rfind("0x", 0) == 0 && words[1].rfind("0x", 0) != 0 &&
      line.find(" = ") == std::string::npos && !object.empty()) {
    symbols.push_back({hex_of(first.substr(2)), line.substr(line.find(words[1])), section, object});
  }
}

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the
// image the traps are in, set once before the first call.
std::uintptr_t image_start = 0;
std::uintptr_t image_end = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

LONG CALLBACK on_trap(EXCEPTION_POINTERS* info) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT || at < image_start || at >= image_end) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  (void)std::fprintf(stderr, "the AVX2 path ran with AVX2 denied: trap at image offset 0x%llx\n",
                     static_cast<unsigned long long>(at - image_start));
  (void)std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool trap_avx2_path(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length < 4 || length >= MAX_PATH) {
    return false;
  }
  std::wstring map_path(path, length - 4);
  map_path += L".map";
  std::ifstream map(map_path.c_str());
  std::vector<map_symbol> symbols;
  std::string section;
  std::string object;
  for (std::string line; std::getline(map, line);) {
    read_line(line, section, object, symbols);
  }

  const map_symbol* exported = nullptr;
  for (const map_symbol& symbol : symbols) {
    if (is_export(symbol.name) && symbol.object.find(kShellObject) != std::string::npos) {
      exported = &symbol;
    }
  }
  const auto* test_at = reinterpret_cast<unsigned char*>(GetProcAddress(module, "test"));
  if (exported == nullptr || test_at == nullptr) {
    (void)std::fputs("trap_avx2_path: no link map beside the image, or it lacks the export\n", stderr);
    return false;
  }
  image_start = reinterpret_cast<std::uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image_start + static_cast<DWORD>(dos->e_lfanew));
  image_end = image_start + headers->OptionalHeader.SizeOfImage;

  // Code the linker folded with another object's (identical functions) is
  // not the AVX2 path's alone and stays as it is.
  std::vector<unsigned char*> traps;
  for (const map_symbol& symbol : symbols) {
    if (symbol.object.find(kAvx2Object) == std::string::npos || !is_code(symbol, exported->section)) {
      continue;
    }
    bool shared = false;
    for (const map_symbol& other : symbols) {
      shared = shared || (other.address == symbol.address && other.object.find(kAvx2Object) == std::string::npos);
    }
    auto* at = const_cast<unsigned char*>(test_at) + (symbol.address - exported->address);
    const auto where = reinterpret_cast<std::uintptr_t>(at);
    if (where < image_start || where >= image_end) {
      return false;
    }
    if (!shared) {
      traps.push_back(at);
    }
  }
  if (traps.empty()) {
    (void)std::fputs("trap_avx2_path: the link map names no function of the AVX2 path\n", stderr);
    return false;
  }
  AddVectoredExceptionHandler(1, on_trap);
  for (unsigned char* at : traps) {
    DWORD previous = 0;
    if (VirtualProtect(at, 1, PAGE_EXECUTE_READWRITE, &previous) == 0) {
      return false;
    }
    *at = 0xCC;  // int3
    VirtualProtect(at, 1, previous, &previous);
  }
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  return true;
}

}  // namespace rueckgabe::testing
