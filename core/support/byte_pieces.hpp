#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tavro {

// Bytes kept as the pieces they were written in, in order, so that a large buffer made by several
// threads is never joined into one.
class BytePieces {
 public:
  // Appends a piece of size bytes; an empty one is not kept.
  void add(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) {
    if (size == 0) return;
    pieces_.push_back({std::move(bytes), size});
    size_ += size;
  }

  std::size_t size() const { return size_; }
  std::size_t count() const { return pieces_.size(); }
  std::span<const std::uint8_t> piece(std::size_t index) const {
    return {pieces_[index].bytes.get(), pieces_[index].size};
  }

  // The pieces one after another in one buffer.
  std::vector<std::uint8_t> joined() const {
    std::vector<std::uint8_t> bytes(size_);
    std::size_t at = 0;
    for (const Piece& piece : pieces_) {
      std::memcpy(bytes.data() + at, piece.bytes.get(), piece.size);
      at += piece.size;
    }
    return bytes;
  }

 private:
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
  };
  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace tavro
