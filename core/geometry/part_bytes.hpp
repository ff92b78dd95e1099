#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace tavro {

// Bytes written one after another into room that is not cleared first, since every byte of it is
// written before it is read.
class PartBytes {
 public:
  // Room for the next length bytes, counted as written: the caller writes all of them.
  std::uint8_t* extend(std::size_t length) {
    if (capacity_ - size_ < length) reallocate(std::max(size_ + length, 2 * capacity_));
    std::uint8_t* room = bytes_.get() + size_;
    size_ += length;
    return room;
  }
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) reallocate(capacity);
  }
  // Empty again, keeping the room.
  void clear() { size_ = 0; }
  // Hands the written bytes over (their room may be larger); empty again, without room.
  std::unique_ptr<std::uint8_t[]> take() {
    size_ = capacity_ = 0;
    return std::move(bytes_);
  }

  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  void reallocate(std::size_t capacity) {
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace tavro
