// The result held by an owner that frees it with SysFreeString, and read as
// the bytes it is.
#include <rueckgabe.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct bstr_free {
  void operator()(OLECHAR* result) const noexcept { SysFreeString(result); }
};
using unique_bstr = std::unique_ptr<OLECHAR, bstr_free>;

std::string bytes_of(const unique_bstr& result) {
  return {reinterpret_cast<const char*>(result.get()), SysStringByteLen(result.get())};
}

}  // namespace

int main(int argc, char** argv) {
  const unique_bstr result(test(argc > 1 ? argv[1] : "abc"));
  if (!result) {
    std::fputs("storage ran out\n", stderr);
    return 1;
  }
  const std::string bytes = bytes_of(result);
  std::printf("%s\n%zu bytes\n", bytes.c_str(), bytes.size());
  return 0;
}
