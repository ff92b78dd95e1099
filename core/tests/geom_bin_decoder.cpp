/*
 * Decodes a geom_bin buffer back into a PageGeometry, and rounds a geometry to the precision that
 * format keeps so the two can be compared. decode_geom_bin checks the header, then reads the page
 * size, fonts and tagged records in stream order through one Reader, whose position the read_
 * functions share and advance. Running out of bytes does not stop a read function at once: it sets
 * a lasting flag, later reads yield zeros or empty strings, and the decoder turns the flag into an
 * error at the end.
 */
#include "geom_bin_decoder.hpp"

#include <bit>
#include <cstring>

#include "core/geometry/geom_bin.hpp"

namespace tavro::testing {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  bool at_end() const { return position_ == bytes_.size(); }

  template <typename T>
  T integer() {
    if (!take(sizeof(T))) return 0;
    T value = 0;
    // Assembles the value from its lowest byte up, whatever the host's byte order: the bytes 01 02
    // read as 16 bits give 0x0201, or 513. take has already moved the position, hence the step
    // back by sizeof(T).
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(bytes_[position_ - sizeof(T) + i]) << (8 * i);
    return value;
  }
  double f32() { return std::bit_cast<float>(integer<std::uint32_t>()); }
  double f64() { return std::bit_cast<double>(integer<std::uint64_t>()); }
  std::string str() {
    // The length counts bytes, with no terminator stored, and the result is a copy independent of
    // the buffer.
    const std::uint32_t length = integer<std::uint32_t>();
    if (!take(length)) return {};
    return std::string(reinterpret_cast<const char*>(bytes_.data() + position_ - length), length);
  }
  bool take(std::size_t count) {
    // position_ never passes the size, so the subtraction cannot wrap, whereas adding a huge count
    // to the position could. Once failed, even a read that would fit is refused.
    if (failed_ || bytes_.size() - position_ < count) {
      failed_ = true;
      return false;
    }
    position_ += count;
    return true;
  }

 private:
  // A view, not a copy: the caller's bytes must outlive the Reader.
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

// Braced initializers are evaluated left to right, which keeps the four reads in stream order;
// function call arguments would not promise that.
GeomBox read_box(Reader& in) { return {in.f32(), in.f32(), in.f32(), in.f32()}; }

std::vector<std::vector<Point>> read_contours(Reader& in) {
  std::vector<std::vector<Point>> contours;
  const std::uint32_t polylines = in.integer<std::uint32_t>();
  // The count comes from the buffer, so testing the failure flag ends the loop early when a short
  // buffer claims billions of polylines.
  for (std::uint32_t i = 0; i < polylines && !in.failed(); ++i) {
    std::vector<Point> points;
    const std::uint32_t count = in.integer<std::uint32_t>();
    for (std::uint32_t k = 0; k < count && !in.failed(); ++k) {
      const double x = in.f32();
      points.push_back({x, in.f32()});
    }
    contours.push_back(std::move(points));
  }
  return contours;
}

// A shape record, or the clip push or pop its flags make of it.
GeomPrimitive read_shape(Reader& in) {
  GeomShape shape;
  const std::uint8_t flags = in.integer<std::uint8_t>();
  if (flags & kGeomBinHasFill) shape.fill = in.str();
  shape.even_odd = (flags & kGeomBinEvenOdd) != 0;
  if (flags & kGeomBinHasStroke) {
    shape.stroke = in.str();
    shape.sw = in.f32();
  }
  if (flags & kGeomBinHasDash) {
    const std::uint16_t count = in.integer<std::uint16_t>();
    for (std::uint16_t i = 0; i < count && !in.failed(); ++i) shape.dash.push_back(in.f32());
  }
  shape.bbox = read_box(in);
  shape.sp = read_contours(in);
  // Clip records carry the same box and contours as shapes, so these are read before the kind is
  // chosen; returning sooner would leave the next record starting mid-data. The end flag wins if
  // both clip flags are set.
  if (flags & kGeomBinClipEnd) return GeomClipEnd{};
  if (flags & kGeomBinClip) return GeomClip{std::move(shape.sp), shape.even_odd, shape.bbox};
  return shape;
}

GeomText read_text(Reader& in) {
  GeomText text;
  text.x = in.f32();
  text.y = in.f32();
  text.fs = in.f32();
  text.rot = in.f32();
  text.s = in.str();
  text.fill = in.str();
  text.fam = in.str();
  return text;
}

GeomImage read_image(Reader& in) {
  GeomImage image;
  // The matrix is stored in 64 bits and the box below in 32, so only the box loses precision.
  image.m.a = in.f64();
  image.m.b = in.f64();
  image.m.c = in.f64();
  image.m.d = in.f64();
  image.m.e = in.f64();
  image.m.f = in.f64();
  image.bbox = read_box(in);
  image.url = std::make_shared<const std::string>(in.str());
  return image;
}

// Kept out of line: GCC 12 at -O2 vectorizes the loops below and drops the float round trip.
[[gnu::noinline]] double to_f32(double value) { return geom_bin_f32(value); }

void round_contours(std::vector<std::vector<Point>>& contours) {
  for (auto& polyline : contours) {
    for (Point& p : polyline) {
      p.x = to_f32(p.x);
      p.y = to_f32(p.y);
    }
  }
}

}  // namespace

Result<PageGeometry, std::string> decode_geom_bin(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  // Five bytes are the four of the magic plus the version, so the comparison and both header reads
  // stay in bounds.
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kGeomBinMagic, 4) != 0) return fail(std::string("magic"));
  in.take(4);
  if (in.integer<std::uint8_t>() != kGeomBinVersion) return fail(std::string("version"));
  PageGeometry geometry;
  geometry.width = in.f64();
  geometry.height = in.f64();
  const std::uint32_t fonts = in.integer<std::uint32_t>();
  for (std::uint32_t i = 0; i < fonts && !in.failed(); ++i) {
    std::string family = in.str();
    geometry.fonts.push_back({std::move(family), in.str()});
  }
  const std::uint32_t records = in.integer<std::uint32_t>();
  for (std::uint32_t i = 0; i < records && !in.failed(); ++i) {
    // A tag cut off by the end of the buffer reads as 0 and adds an empty shape, but the flag then
    // ends the loop and the check below rejects the whole result.
    switch (in.integer<std::uint8_t>()) {
      case 0: geometry.prims.push_back(read_shape(in)); break;
      case 1: geometry.prims.push_back(read_text(in)); break;
      case 2: geometry.prims.push_back(read_image(in)); break;
      default: return fail("tag of record " + std::to_string(i));
    }
  }
  // Tested before the trailing bytes, since a failed read leaves the position short of the end and
  // would otherwise be reported as excess data.
  if (in.failed()) return fail(std::string("buffer too short"));
  if (!in.at_end()) return fail(std::string("trailing bytes"));
  return geometry;
}

// Works on a copy and touches just the fields stored as 32-bit floats: 0.1 becomes about
// 0.1000000015, as it does after decoding. Page size and image matrices travel as doubles and must
// stay exact. A field whose stored width changes has to change here too.
PageGeometry rounded_to_geom_bin_precision(const PageGeometry& geometry) {
  PageGeometry out = geometry;
  for (GeomPrimitive& record : out.prims) {
    if (auto* shape = std::get_if<GeomShape>(&record)) {
      for (double& v : shape->bbox) v = to_f32(v);
      shape->sw = to_f32(shape->sw);
      for (double& v : shape->dash) v = to_f32(v);
      round_contours(shape->sp);
    } else if (auto* text = std::get_if<GeomText>(&record)) {
      text->x = to_f32(text->x);
      text->y = to_f32(text->y);
      text->fs = to_f32(text->fs);
      text->rot = to_f32(text->rot);
    } else if (auto* image = std::get_if<GeomImage>(&record)) {
      for (double& v : image->bbox) v = to_f32(v);
    } else if (auto* clip = std::get_if<GeomClip>(&record)) {
      for (double& v : clip->bbox) v = to_f32(v);
      round_contours(clip->sp);
    }
  }
  return out;
}

}  // namespace tavro::testing
