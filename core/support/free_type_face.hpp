#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/support/result.hpp"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tavro {

// A font program opened by FreeType, with a FreeType library of its own (a library is not to be shared
// between threads). The program's bytes must outlive it. FreeType itself is opened with the first face,
// so a process that opens none starts without it and the libraries it brings.
class FreeTypeFace {
 public:
  // index: the face within a collection.
  static Result<std::unique_ptr<FreeTypeFace>, std::string> open(std::span<const std::uint8_t> program,
                                                                 long index = 0);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  FT_FaceRec_* get() const { return face_; }
  // The glyph of the character in the face's character map; 0 when it has none.
  unsigned glyph_of(char32_t code_point) const;
  // The glyph's advance in font units; nothing when FreeType cannot tell it.
  std::optional<long> unscaled_advance(unsigned glyph) const;

 private:
  FreeTypeFace() = default;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

}  // namespace tavro
