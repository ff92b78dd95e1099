#include "core/geometry/geometry_json.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/geometry/geometry_records.hpp"
#include "core/geometry/part_room.hpp"
#include "core/geometry/spares.hpp"
#include "core/model/content_count.hpp"
#include "core/support/json_text.hpp"

namespace tavro {
namespace {

// Rough text size of one point ("[123.456,789.012],") used to reserve the output once.
constexpr std::size_t kJsonBytesPerPoint = 24;
constexpr std::size_t kJsonBytesPerRecord = 96;

constexpr std::string_view kShapeStart = "{\"t\":\"shape\",\"sp\":";
// Room for a line's record but its style's text: the fixed text and eight numbers.
constexpr std::size_t kMostLineChars = 64 + 8 * kJsonNumberRoom;
// Lines whose room is made at once.
constexpr std::size_t kLinesPerBatch = 16;

class GeometryJsonWriter {
 public:
  explicit GeometryJsonWriter(std::string& out) : out_(out) {}

  void write(const PageGeometry& geometry) {
    begin(geometry.width, geometry.height);
    for (const GeomPrimitive& record : geometry.prims) add(record);
    end(geometry.fonts);
  }

  void begin(double width, double height) {
    out_ += "{\"width\":";
    number(width);
    out_ += ",\"height\":";
    number(height);
    out_ += ",\"prims\":[";
  }

  void add(const GeomPrimitive& record) {
    if (!first_) out_ += ',';
    first_ = false;
    std::visit([&](const auto& r) { write_record(r); }, record);
  }

  // The records shape_of_line makes of the lines, written from their ends alone: the text between
  // their numbers is the style's, made again only when the style changes.
  void lines(const GeomLines& lines) {
    if (!lines.same_style || line_style_.empty()) {
      line_style_.clear();
      GeometryJsonWriter(line_style_).shape_style(lines.style);
      line_style_ += ",\"bbox\":[";
    }
    const std::size_t most = kMostLineChars + line_style_.size();
    for (std::span<const Primitive> rest = lines.lines; !rest.empty();) {
      const std::span<const Primitive> batch = rest.first(std::min(rest.size(), kLinesPerBatch));
      rest = rest.subspan(batch.size());
      const std::size_t start = out_.size();
      out_.resize(start + most * batch.size());
      char* at = out_.data() + start;
      for (const Primitive& line : batch) at = line_record(at, line_ends(*std::get_if<Line>(&line), lines.m));
      out_.resize(static_cast<std::size_t>(at - out_.data()));
    }
  }

  // As if no record were written yet.
  void restart() {
    first_ = true;
    line_style_.clear();
  }

  // Before records another writer wrote.
  void separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }

  // Records another writer wrote, after these.
  void add_written(const std::string& records) {
    if (records.empty()) return;
    separate();
    out_ += records;
  }

  void end(const std::vector<GeomFont>& fonts) {
    out_ += ']';
    if (!fonts.empty()) {
      out_ += ",\"fonts\":[";
      for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (i > 0) out_ += ',';
        out_ += "{\"fam\":";
        append_json_string(out_, fonts[i].fam);
        out_ += ",\"url\":";
        append_json_string(out_, fonts[i].url);
        out_ += '}';
      }
      out_ += ']';
    }
    out_ += '}';
  }

 private:
  void number(double value) { append_json_number(out_, value); }

  void optional_string(const std::optional<std::string>& text) {
    if (text) append_json_string(out_, *text);
    else out_ += "null";
  }

  void box(const GeomBox& box) {
    out_ += '[';
    for (std::size_t i = 0; i < box.size(); ++i) {
      if (i > 0) out_ += ',';
      number(box[i]);
    }
    out_ += ']';
  }

  void contours(const std::vector<std::vector<Point>>& sp) {
    out_ += '[';
    for (std::size_t i = 0; i < sp.size(); ++i) {
      if (i > 0) out_ += ',';
      out_ += '[';
      bool first = true;
      for (const Point& p : sp[i]) {
        // Each point's text made whole before it is appended.
        char point[2 * kJsonNumberRoom + 4];
        char* at = point;
        if (!first) *at++ = ',';
        first = false;
        *at++ = '[';
        at = write_json_number(at, p.x);
        *at++ = ',';
        at = write_json_number(at, p.y);
        *at++ = ']';
        out_.append(point, at);
      }
      out_ += ']';
    }
    out_ += ']';
  }

  void write_record(const GeomShape& shape) {
    out_ += kShapeStart;
    contours(shape.sp);
    shape_style(shape);
    rule_and_box_tail(shape.even_odd, shape.bbox);
  }

  // The fields between a shape's contours and its fill rule.
  void shape_style(const GeomShape& shape) {
    out_ += ",\"stroke\":";
    optional_string(shape.stroke);
    out_ += ",\"sw\":";
    number(shape.sw);
    out_ += ",\"dash\":[";
    for (std::size_t i = 0; i < shape.dash.size(); ++i) {
      if (i > 0) out_ += ',';
      number(shape.dash[i]);
    }
    out_ += "],\"fill\":";
    optional_string(shape.fill);
  }

  // An area's fill or clip rule, only when even-odd, then its box and the record's end.
  void rule_and_box_tail(bool even_odd, const GeomBox& bbox) {
    if (even_odd) out_ += ",\"eo\":true";
    out_ += ",\"bbox\":";
    box(bbox);
    out_ += '}';
  }

  void write_record(const GeomText& text) {
    out_ += "{\"t\":\"text\",\"x\":";
    number(text.x);
    out_ += ",\"y\":";
    number(text.y);
    out_ += ",\"s\":";
    append_json_string(out_, text.s);
    out_ += ",\"fs\":";
    number(text.fs);
    out_ += ",\"fill\":";
    append_json_string(out_, text.fill);
    out_ += ",\"fam\":";
    append_json_string(out_, text.fam);
    out_ += ",\"rot\":";
    number(text.rot);
    out_ += '}';
  }

  void write_record(const GeomClip& clip) {
    out_ += "{\"t\":\"clip\",\"sp\":";
    contours(clip.sp);
    rule_and_box_tail(clip.even_odd, clip.bbox);
  }

  void write_record(const GeomClipEnd&) { out_ += "{\"t\":\"clipEnd\"}"; }

  void write_record(const GeomImage& image) {
    out_ += "{\"t\":\"image\",\"url\":";
    append_json_string(out_, image.url ? *image.url : std::string());
    out_ += ",\"m\":[";
    const double m[] = {image.m.a, image.m.b, image.m.c, image.m.d, image.m.e, image.m.f};
    for (std::size_t i = 0; i < 6; ++i) {
      if (i > 0) out_ += ',';
      number(m[i]);
    }
    out_ += "],\"bbox\":";
    box(image.bbox);
    out_ += '}';
  }

  static char* text(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }

  // The record of a line at `at`, in room of kMostLineChars and its style's text; returns its end. A
  // box's value is one of the ends' to the bit, whose text is written once.
  char* line_record(char* at, const LineEnds& line) {
    if (!first_) *at++ = ',';
    first_ = false;
    at = text(at, kShapeStart);
    at = text(at, "[[[");
    const double ends[] = {line.from.x, line.from.y, line.to.x, line.to.y};
    std::string_view numbers[4];
    for (std::size_t i = 0; i < 4; ++i) {
      char* const number = at;
      at = write_json_number(at, ends[i]);
      numbers[i] = {number, static_cast<std::size_t>(at - number)};
      at = text(at, i == 1 ? "],[" : i == 3 ? "]]]" : ",");
    }
    at = text(at, line_style_);
    for (std::size_t i = 0; i < 4; ++i) {
      if (i > 0) *at++ = ',';
      // The box's x values are ends 0 and 2, its y values ends 1 and 3.
      const double value = line.box[i];
      const std::size_t axis = i % 2;
      if (same_bits(value, ends[axis])) at = text(at, numbers[axis]);
      else if (same_bits(value, ends[axis + 2])) at = text(at, numbers[axis + 2]);
      else at = write_json_number(at, value);
    }
    return text(at, "]}");
  }

  static bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  std::string& out_;
  bool first_ = true;
  std::string line_style_;  // the text between the last lines' points and their boxes' numbers
};

std::size_t points_size(const std::vector<std::vector<Point>>& contours) {
  std::size_t size = 0;
  for (const auto& polyline : contours) size += kJsonBytesPerPoint * polyline.size();
  return size;
}

// The text expected of one record, with numbers of the assumed length.
std::size_t expected_size(const GeomPrimitive& record) {
  std::size_t size = kJsonBytesPerRecord;
  if (const auto* shape = std::get_if<GeomShape>(&record)) size += points_size(shape->sp);
  else if (const auto* clip = std::get_if<GeomClip>(&record)) size += points_size(clip->sp);
  else if (const auto* image = std::get_if<GeomImage>(&record); image && image->url) size += image->url->size();
  else if (const auto* text = std::get_if<GeomText>(&record)) size += text->s.size() + text->fill.size() + text->fam.str().size();
  return size;
}

std::size_t estimated_size(const PageGeometry& geometry) {
  std::size_t size = 64;
  for (const GeomPrimitive& record : geometry.prims) size += expected_size(record);
  for (const GeomFont& font : geometry.fonts) size += font.fam.size() + font.url.size() + 24;
  return size;
}

// Text written before it is handed over, when the sheet's text goes out in pieces.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// A part's text at least this long goes out as a piece by itself rather than copied after the text
// before it, since the join that would copy it runs on one thread at a time.
constexpr std::size_t kOwnPieceBytes = std::size_t{1} << 18;

// Records written before the room reserved for the sheet is checked against what they took, and the
// most that check enlarges it by.
constexpr std::size_t kSampledRecords = 4096;
constexpr double kMostGrowth = 4;

// A part's records, written on its own thread.
class JsonPart : public GeometryRecords {
 public:
  void record(GeomPrimitive&& record) override {
    writer.add(record);
    ++records;
    expected += expected_size(record);
  }
  bool lines(const GeomLines& lines) override {
    writer.lines(lines);
    records += lines.lines.size();
    expected += lines.lines.size() * (kJsonBytesPerRecord + 2 * kJsonBytesPerPoint);
    return true;
  }
  // Empty again, keeping the room.
  void clear() {
    text.clear();
    writer.restart();
    records = expected = work = 0;
  }

  std::string text;
  GeometryJsonWriter writer{text};
  std::size_t records = 0, expected = 0;
  std::size_t work = 0;  // the points of work it was sized for
};

// The records as they are made; the fonts, which come first, are written after them. The room reserved
// from the sheet's counts assumes short numbers: once the first records show longer ones, it is
// enlarged in proportion while little is written, instead of being doubled by copying late.
class GeometryJsonStream : public GeometrySink {
 public:
  GeometryJsonStream(const Page& page, std::string& out) : page_(page), out_(out), writer_(out) {}
  // The text handed to piece as it is written, in pieces of about kPieceBytes, instead of kept whole.
  GeometryJsonStream(const Page& page, std::string& out, const JsonPieceSink& piece)
      : GeometryJsonStream(page, out) {
    piece_ = &piece;
  }

  void fonts(std::vector<GeomFont> fonts) override {
    fonts_ = std::move(fonts);
    writer_.begin(page_.width, page_.height);
  }
  void record(GeomPrimitive&& record) override {
    writer_.add(record);
    written(1, expected_size(record));
  }
  std::unique_ptr<GeometryRecords> new_part(std::size_t work) override {
    std::unique_ptr<JsonPart> part = spares_.take();
    if (!part) part = std::make_unique<JsonPart>();
    part->text.reserve(room_.for_work(work));
    part->work = work;
    return part;
  }
  void append(std::unique_ptr<GeometryRecords> part) override {
    std::unique_ptr<JsonPart> records(static_cast<JsonPart*>(part.release()));
    if (piece_ && records->text.size() >= kOwnPieceBytes) {
      // A piece by itself, after the text before it, instead of copied into that text first.
      writer_.separate();
      (*piece_)(out_);
      out_.clear();
      (*piece_)(records->text);
    } else {
      writer_.add_written(records->text);
    }
    written(records->records, records->expected);
    room_.took(records->work, records->text.size());
    records->clear();
    spares_.give(std::move(records));
  }
  void finish() {
    writer_.end(fonts_);
    if (piece_) (*piece_)(out_);
  }

 private:
  void written(std::size_t records, std::size_t expected) {
    if (piece_) return hand_over();
    const bool sampled = records_ >= kSampledRecords;
    records_ += records;
    expected_so_far_ += expected;
    if (sampled || records_ < kSampledRecords || out_.size() <= expected_so_far_) return;
    const double ratio = static_cast<double>(out_.size()) / static_cast<double>(expected_so_far_);
    // A tenth more, for records later in the sheet that run longer than the first ones.
    const double growth = std::min(ratio * 1.1, kMostGrowth);
    out_.reserve(static_cast<std::size_t>(static_cast<double>(out_.capacity()) * growth));
  }

  void hand_over() {
    if (out_.size() < kPieceBytes) return;
    (*piece_)(out_);
    out_.clear();
  }

  const Page& page_;
  std::string& out_;
  const JsonPieceSink* piece_ = nullptr;
  GeometryJsonWriter writer_;
  std::vector<GeomFont> fonts_;
  std::size_t records_ = 0, expected_so_far_ = 0;
  PartRoom room_{kJsonBytesPerPoint};
  Spares<std::unique_ptr<JsonPart>> spares_;
};

}  // namespace

std::string page_geometry_to_json(const PageGeometry& geometry) {
  std::string out;
  out.reserve(estimated_size(geometry));
  GeometryJsonWriter(out).write(geometry);
  return out;
}

std::string page_geometry_json(const Page& page, double tolerance, std::size_t part_size) {
  const ContentCount count = content_count(page.primitives);
  std::string out;
  out.reserve(64 + kJsonBytesPerRecord * count.leaves + kJsonBytesPerPoint * count.points);
  GeometryJsonStream stream(page, out);
  stream_page_geometry(page, tolerance, stream, GeomFonts::Embedded, part_size);
  stream.finish();
  return out;
}

void write_page_geometry_json(const Page& page, double tolerance, const JsonPieceSink& piece) {
  std::string out;
  out.reserve(2 * kPieceBytes);
  GeometryJsonStream stream(page, out, piece);
  stream_page_geometry(page, tolerance, stream, GeomFonts::Embedded, kGeometryPartSize);
  stream.finish();
}

}  // namespace tavro
