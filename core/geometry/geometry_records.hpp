#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/geometry/geom_box.hpp"
#include "core/geometry/page_geometry.hpp"
#include "core/model/matrix_math.hpp"
#include "core/model/page_walk.hpp"

namespace tavro {

// Image resources by name, each encoded the first time a record shows it; safe to ask from many threads.
class ImageTable {
 public:
  explicit ImageTable(const Page& page);
  std::shared_ptr<const std::string> url(const std::string& name);

 private:
  struct Entry {
    const Resource* resource = nullptr;
    std::once_flag encoded;
    std::shared_ptr<const std::string> url;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// Makes the records of what the page walk meets, on any thread: a record is empty when the item shows
// nothing. Shapes are thinned as they are made when tolerance_squared > 0.
class RecordMaker {
 public:
  RecordMaker(const Page& page, GeomFonts fonts_as, double tolerance_squared);

  // The page's fonts, in the order of its resources; taken once.
  std::vector<GeomFont> take_fonts() { return std::move(fonts_); }

  // Fills shape, whose buffers are reused, with the record of a shape; false when it shows nothing.
  bool shape(GeomShape& shape, const Primitive& source, const StrokeStyle& stroke, const Paint& fill,
             FillRule fill_rule, const Matrix& m) const;
  std::optional<GeomPrimitive> text(const Text& text, const Matrix& text_matrix, const Matrix& m) const;
  std::optional<GeomPrimitive> image(const Image& image, const Matrix& m);
  // A clip outline as drawn: flattened in page space and never thinned.
  static GeomClip clip(const std::vector<PathCommand>& outline, FillRule rule, const Matrix& m);

 private:
  ImageTable images_;
  std::vector<GeomFont> fonts_;
  std::unordered_map<std::string, SharedText> font_families_;
  double tolerance_squared_;
};

// Cuts the lines that come one after another for one set of records into runs of one stroke, and
// makes their paint again only when a line's stroke or scale is not the last one's, to the bit.
class LineMaker {
 public:
  LineMaker() = default;
  LineMaker(const LineMaker&) = delete;
  LineMaker& operator=(const LineMaker&) = delete;

  struct Run {
    std::size_t count;        // lines at the start that share the first one's stroke, one at least
    const GeomShape* style;   // valid until the next run; null when they show nothing
    bool same_style;          // the style is the last run's, unchanged
  };
  // The first run of lines (each a Line, one at least) drawn with their own strokes through a matrix
  // of that scale.
  Run run(std::span<const Primitive> lines, double scale);

 private:
  void remake(const StrokeStyle& stroke, double scale);

  GeomShape style_;
  bool made_ = false, shows_ = false;
  bool given_ = false;  // with a line since it was made
  StrokeStyle stroke_;
  double scale_ = 0;
};

// A line's ends through a matrix, and their box.
struct LineEnds {
  Point from, to;
  GeomBox box;
};
inline LineEnds line_ends(const Line& line, const Matrix& m) {
  LineEnds ends{apply(m, line.x1, line.y1), apply(m, line.x2, line.y2), {}};
  ends.box = two_point_box(ends.from, ends.to);
  return ends;
}

// A line's record made whole in shape, whose buffers are reused.
void shape_of_line(GeomShape& shape, const GeomShape& style, const LineEnds& line);

// "vfont-" and the 32-bit FNV-1a hash of the name's bytes in eight lower-case hexadecimal digits.
std::string font_family_of(const std::string& name);
bool is_font_with_data(const Resource& resource);

}  // namespace tavro
