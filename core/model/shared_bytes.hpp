#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tavro {

// An immutable byte buffer shared between copies, so cloning a document never copies images or fonts.
// Its base64 text is made on first request and kept with the bytes, so every sheet and output that
// shares the buffer encodes it once.
class SharedBytes {
 public:
  SharedBytes() : store_(no_bytes()) {}
  explicit SharedBytes(std::vector<std::uint8_t> bytes) : store_(std::make_shared<const Store>(std::move(bytes))) {}

  const std::uint8_t* data() const { return store_->bytes.data(); }
  std::size_t size() const { return store_->bytes.size(); }
  bool empty() const { return store_->bytes.empty(); }
  std::span<const std::uint8_t> span() const { return store_->bytes; }
  const std::vector<std::uint8_t>& vector() const { return store_->bytes; }
  bool shares_with(const SharedBytes& other) const { return store_ == other.store_; }
  // Standard padded base64 of the bytes; safe to ask from several threads at once.
  const std::string& base64() const;

  bool operator==(const SharedBytes& other) const {
    return store_ == other.store_ || store_->bytes == other.store_->bytes;
  }

 private:
  struct Store {
    explicit Store(std::vector<std::uint8_t> b) : bytes(std::move(b)) {}
    std::vector<std::uint8_t> bytes;
    mutable std::once_flag encoded;
    mutable std::string base64;
  };

  static const std::shared_ptr<const Store>& no_bytes() {
    static const auto none = std::make_shared<const Store>(std::vector<std::uint8_t>{});
    return none;
  }
  std::shared_ptr<const Store> store_;
};

}  // namespace tavro
