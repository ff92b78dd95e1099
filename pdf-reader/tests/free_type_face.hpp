#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tavro::pdf_reader::testing {

// A font program as FreeType loads it: what a font loader of the web view sees.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(std::vector<std::uint8_t> program);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  bool loaded() const { return face_ != nullptr; }
  // The glyph the face's Unicode map gives the character, 0 for none.
  unsigned glyph(char32_t c) const;
  // The glyph of that name, 0 for none.
  unsigned glyph_named(const std::string& name) const;
  // The glyph's outline in font units: x, y and the point's curve tag; empty when it does not load.
  std::vector<std::array<long, 3>> outline(unsigned glyph) const;
  // The glyph's advance in font units; 0 when it does not load.
  long advance(unsigned glyph) const;
  int charmap_count() const;
  long glyph_count() const;

 private:
  std::vector<std::uint8_t> program_;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

}  // namespace tavro::pdf_reader::testing
