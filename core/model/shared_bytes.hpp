#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tavro {

// An immutable byte buffer shared between copies, so cloning a document never copies images or fonts.
class SharedBytes {
 public:
  SharedBytes() : bytes_(no_bytes()) {}
  explicit SharedBytes(std::vector<std::uint8_t> bytes)
      : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

  const std::uint8_t* data() const { return bytes_->data(); }
  std::size_t size() const { return bytes_->size(); }
  bool empty() const { return bytes_->empty(); }
  std::span<const std::uint8_t> span() const { return *bytes_; }
  const std::vector<std::uint8_t>& vector() const { return *bytes_; }
  bool shares_with(const SharedBytes& other) const { return bytes_ == other.bytes_; }

  bool operator==(const SharedBytes& other) const {
    return bytes_ == other.bytes_ || *bytes_ == *other.bytes_;
  }

 private:
  static const std::shared_ptr<const std::vector<std::uint8_t>>& no_bytes() {
    static const auto none = std::make_shared<const std::vector<std::uint8_t>>();
    return none;
  }
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

}  // namespace tavro
