/*
 * Turns glyphs into relative path text by having FreeType walk each outline through four
 * callbacks. The callbacks share an OutlineWalk, passed as their user pointer, which carries the
 * current point along because FreeType gives absolute coordinates. Both ways of opening a face go
 * through load, which must succeed before the other methods may use face_.
 */
#include "pdf/raster/outline_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <initializer_list>

namespace tavro::pdf {
namespace {

// A glyph's outline as FreeType walks it, and the point each command starts from.
struct OutlineWalk {
  GlyphOutline& outline;
  FT_Pos x = 0, y = 0;

  void relative(const FT_Vector* point) {
    outline.path += std::to_string(point->x - x);
    outline.path += ' ';
    outline.path += std::to_string(point->y - y);
  }
  void segment(char op, std::initializer_list<const FT_Vector*> points) {
    outline.path += op;
    bool first = true;
    for (const FT_Vector* point : points) {
      if (!first) outline.path += ' ';
      first = false;
      relative(point);
    }
    // The current point moves only after the whole segment, since relative controls and end are
    // all measured from its start: from (10, 0), control (20, 10) and end (30, 0) give "q10 10 20
    // 0".
    x = points.end()[-1]->x;
    y = points.end()[-1]->y;
  }
};

OutlineWalk& walk_of(void* user) { return *static_cast<OutlineWalk*>(user); }

int move_to(const FT_Vector* to, void* user) {
  OutlineWalk& walk = walk_of(user);
  // FreeType does not announce a contour's end, so the next move closes the previous one, before
  // the new offset is taken; outline() closes the last.
  if (!walk.outline.contours.empty()) walk.outline.path += 'z';
  walk.outline.contours.push_back(
      {static_cast<std::int32_t>(to->x), static_cast<std::int32_t>(to->y), walk.outline.path.size()});
  walk.x = to->x;
  walk.y = to->y;
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  walk_of(user).segment('l', {to});
  return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  walk_of(user).segment('q', {control, to});
  return 0;
}

int cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  walk_of(user).segment('c', {control1, control2, to});
  return 0;
}

}  // namespace

std::unique_ptr<OutlineFace> OutlineFace::open(std::span<const std::uint8_t> program) {
  std::unique_ptr<OutlineFace> face(new OutlineFace());
  if (!face->load(program, 0)) return nullptr;
  return face;
}

std::unique_ptr<OutlineFace> OutlineFace::open_file_bytes(std::vector<std::uint8_t> bytes, int index) {
  std::unique_ptr<OutlineFace> face(new OutlineFace());
  // The bytes move in before loading because FreeType goes on reading them while the face is open.
  face->own_bytes_ = std::move(bytes);
  if (!face->load(face->own_bytes_, index)) return nullptr;
  return face;
}

bool OutlineFace::load(std::span<const std::uint8_t> program, int index) {
  auto face = FreeTypeFace::open(program, index);
  if (!face) return false;
  face_ = std::move(*face);
  // Bitmap-only fonts are refused here, as they have no outlines to walk.
  return FT_IS_SCALABLE(face_->get()) && face_->get()->units_per_EM > 0;
}

unsigned OutlineFace::glyph_of(char32_t code_point) const { return face_->glyph_of(code_point); }

double OutlineFace::units_per_em() const { return face_->get()->units_per_EM; }

double OutlineFace::kerning(unsigned left, unsigned right) const {
  FT_Vector delta{};
  FT_Face face = face_->get();
  if (!FT_HAS_KERNING(face) || FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
  return static_cast<double>(delta.x);
}

const GlyphOutline* OutlineFace::outline(unsigned glyph) {
  // The entry goes in empty, so an early return below leaves the failure remembered and the glyph
  // is not loaded again. Pointers to stored outlines stay valid as the map grows, since rehashing
  // does not move its elements.
  auto [entry, added] = outlines_.try_emplace(glyph);
  if (!added) return entry->second ? &*entry->second : nullptr;
  FT_Face face = face_->get();
  // Without scaling, the points and the advance come in font units.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return nullptr;
  GlyphOutline outline;
  outline.advance = static_cast<double>(face->glyph->advance.x);
  const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  OutlineWalk walk{outline};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0) return nullptr;
  // A glyph without contours, such as a space, keeps an empty path but still has its advance.
  if (!outline.contours.empty()) outline.path += 'z';
  entry->second = std::move(outline);
  return &*entry->second;
}

}  // namespace tavro::pdf
