#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/shared_text.hpp"

namespace tavro {

// Smallest x, smallest y, largest x, largest y.
using GeomBox = std::array<double, 4>;

// An outline and/or filled area made of already-transformed sub-polylines.
struct GeomShape {
  std::vector<std::vector<Point>> sp;
  std::optional<std::string> stroke;  // CSS colour
  double sw = 0;                      // stroke width in page units; 0 a hairline, drawn at the display minimum
  std::vector<double> dash;           // dash lengths in page units
  std::optional<std::string> fill;    // CSS colour
  bool even_odd = false;              // the fill leaves holes where contours overlap an even number of times
  GeomBox bbox{};
  bool operator==(const GeomShape&) const = default;
};

struct GeomText {
  double x = 0, y = 0;
  std::string s;
  double fs = 0;
  std::string fill;
  SharedText fam;  // family list, shared by the texts of one family
  double rot = 0;  // radians
  bool operator==(const GeomText&) const = default;
};

struct GeomImage {
  // The data URL, shared by every record that shows the same picture.
  std::shared_ptr<const std::string> url;
  Matrix m;  // maps the unit square of the picture onto the page
  GeomBox bbox{};
  bool operator==(const GeomImage& o) const {
    const bool same_url = url && o.url ? *url == *o.url : url == o.url;
    return same_url && m == o.m && bbox == o.bbox;
  }
};

// Records after it, up to the matching GeomClipEnd, show only inside its outline; clips nest, each
// further one cutting the area left by those around it.
struct GeomClip {
  std::vector<std::vector<Point>> sp;  // closed contours in page space; none: nothing shows
  bool even_odd = false;               // which points of the outline let content show
  GeomBox bbox{};
  bool operator==(const GeomClip&) const = default;
};

struct GeomClipEnd {
  bool operator==(const GeomClipEnd&) const = default;
};

using GeomPrimitive = std::variant<GeomShape, GeomText, GeomImage, GeomClip, GeomClipEnd>;

struct GeomFont {
  std::string fam;
  std::string url;  // data URL of the program; empty when the font goes by its family alone
  bool operator==(const GeomFont&) const = default;
};

// How a sheet's fonts come with its geometry: each program as a data URL, or only the family, whose
// program the viewer asks for once per document (geometry_font finds it).
enum class GeomFonts { Embedded, ByFamily };

// A sheet flattened for drawing, in drawing order; every GeomClip has its GeomClipEnd.
struct PageGeometry {
  double width = 0, height = 0;
  std::vector<GeomPrimitive> prims;
  std::vector<GeomFont> fonts;
  bool operator==(const PageGeometry&) const = default;
};

// The work made into records together on one thread, in points (a line two, a polyline's points, a
// path's commands; one for a text, an image, a clip's start or end): the parts a sheet is cut into.
inline constexpr std::size_t kGeometryPartSize = 16384;

// Flattens the page's visible content; polylines are thinned when tolerance > 0 (page units). The
// records are made in parts of part_size on the data-parallel pool; the result does not depend on
// the part size.
PageGeometry page_geometry(const Page& page, double tolerance, GeomFonts fonts = GeomFonts::Embedded,
                           std::size_t part_size = kGeometryPartSize);

// The font resource of the page whose geometry family is family (the first when several share it);
// null when the page has no such font with data.
const Resource* geometry_font(const Page& page, std::string_view family);

// The shape records of lines of one style without their vectors: each line's one contour from its
// first to its second end through m, painted as style (a stroke and no fill; its contours and box are
// not used).
struct GeomLines {
  const GeomShape& style;
  // The style is the one the last lines given to the same records came with, unchanged.
  bool same_style = false;
  std::span<const Primitive> lines;  // each a Line
  const Matrix& m;
};

// Records in drawing order, taken one at a time by one thread. A record only written out may be left
// as it came, for the caller to fill again.
class GeometryRecords {
 public:
  virtual ~GeometryRecords() = default;
  virtual void record(GeomPrimitive&& record) = 0;
  // Writes the lines' records straight; false when each must come to record as a GeomShape instead.
  virtual bool lines(const GeomLines&) { return false; }
};

// Takes a sheet's geometry: the fonts first, then the records in drawing order, as page_geometry
// would hold them, a clip only once a record inside it comes. Records come one at a time or as whole
// parts, each filled on a thread of its own, so an output written from them never holds the whole
// sheet's records.
class GeometrySink : public GeometryRecords {
 public:
  virtual void fonts(std::vector<GeomFont> fonts) = 0;
  // An empty part, of the kind that append takes, for about work points of records (see
  // kGeometryPartSize); called from any thread.
  virtual std::unique_ptr<GeometryRecords> new_part(std::size_t work) = 0;
  // A part's records after those so far; the part is the sink's again, to be handed out anew.
  virtual void append(std::unique_ptr<GeometryRecords> part) = 0;
};

// The page's geometry into the sink, made in parts of part_size.
void stream_page_geometry(const Page& page, double tolerance, GeometrySink& sink,
                          GeomFonts fonts = GeomFonts::Embedded,
                          std::size_t part_size = kGeometryPartSize);

}  // namespace tavro
