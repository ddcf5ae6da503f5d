// Owner of a byte string returned by the library: releases it with
// SysFreeString, and reads it as the caller does, through SysStringByteLen.
#pragma once

#include "platform.h"

#include <memory>
#include <string_view>

namespace rueckgabe::testing {

struct bstr_free {
  void operator()(OLECHAR* handle) const noexcept { SysFreeString(handle); }
};
using unique_bstr = std::unique_ptr<OLECHAR, bstr_free>;

inline std::string_view bytes_of(const unique_bstr& result) {
  if (!result) {
    return {};
  }
  return {reinterpret_cast<const char*>(result.get()), SysStringByteLen(result.get())};
}

}  // namespace rueckgabe::testing
