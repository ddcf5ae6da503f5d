// Memory whose last byte sits right before a page that cannot be read or
// written, so that a read past the end faults at once instead of passing
// unnoticed: the one such buffer of the host's tests and the library suite.
// Needs no C runtime: the system's own calls on each side.
#pragma once

#include <stddef.h>  // NOLINT(modernize-deprecated-headers): also built with no C++ library

namespace rueckgabe::testing {

// `size` readable bytes end at `end`, right before the no-access page;
// `base` is the mapping's start. Both null when the system refused.
struct guarded {
  char* base;
  char* end;
};
guarded guard_after(size_t size);
void release(const guarded& buffer);

// The same for the life of a scope, for tests that cannot go on without it.
class guarded_buffer {
 public:
  explicit guarded_buffer(size_t size) : guard_(guard_after(size)), size_(size) {
    if (guard_.base == nullptr) {
      __builtin_trap();
    }
  }
  ~guarded_buffer() { release(guard_); }
  guarded_buffer(const guarded_buffer&) = delete;
  guarded_buffer& operator=(const guarded_buffer&) = delete;

  [[nodiscard]] char* data() const noexcept { return guard_.end - size_; }
  [[nodiscard]] size_t size() const noexcept { return size_; }

 private:
  guarded guard_;
  size_t size_;
};

}  // namespace rueckgabe::testing
