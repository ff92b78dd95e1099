#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/support/result.hpp"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tavro {

// A font program opened by FreeType, with a FreeType library of its own (a library is not to be shared
// between threads). The program's bytes must outlive it.
class FreeTypeFace {
 public:
  static Result<std::unique_ptr<FreeTypeFace>, std::string> open(std::span<const std::uint8_t> program);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  FT_FaceRec_* get() const { return face_; }

 private:
  FreeTypeFace() = default;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

}  // namespace tavro
