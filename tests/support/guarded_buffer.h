// A buffer whose last byte sits right before a page that cannot be read, so
// that a read past the end faults at once instead of passing unnoticed.
#pragma once

#include <cstddef>

namespace rueckgabe::testing {

class guarded_buffer {
 public:
  explicit guarded_buffer(std::size_t size);
  ~guarded_buffer();
  guarded_buffer(const guarded_buffer&) = delete;
  guarded_buffer& operator=(const guarded_buffer&) = delete;

  [[nodiscard]] char* data() const noexcept { return data_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace rueckgabe::testing
