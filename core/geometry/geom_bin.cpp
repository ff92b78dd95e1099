#include "core/geometry/geom_bin.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include <tbb/blocked_range.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include "core/geometry/geometry_records.hpp"
#include "core/geometry/part_bytes.hpp"
#include "core/geometry/part_room.hpp"
#include "core/support/tbb_hand_off.hpp"

namespace tavro {
namespace {

// Byte counts are u32; a longer text keeps its first bytes so the buffer stays in step.
constexpr std::size_t kGeomBinMaxText = std::numeric_limits<std::uint32_t>::max();

// Between IEEE types the conversion rounds to nearest, and from 2^128 - 2^103 on to infinity.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

std::size_t text_bytes(std::string_view text) { return std::min(text.size(), kGeomBinMaxText); }

std::size_t dash_count(const GeomShape& shape) { return std::min(shape.dash.size(), kGeomBinMaxDash); }

std::uint8_t shape_flags(const GeomShape& shape) {
  std::uint8_t flags = 0;
  if (shape.fill) flags |= kGeomBinHasFill;
  if (shape.stroke) flags |= kGeomBinHasStroke;
  if (shape.stroke && !shape.dash.empty()) flags |= kGeomBinHasDash;
  if (shape.fill && shape.even_odd) flags |= kGeomBinEvenOdd;
  return flags;
}

std::string_view image_url(const GeomImage& image) {
  return image.url ? std::string_view(*image.url) : std::string_view();
}

std::size_t contours_size(const std::vector<std::vector<Point>>& contours) {
  std::size_t size = 4;
  for (const auto& polyline : contours) size += 4 + 8 * polyline.size();
  return size;
}

// Tag, flags and box of a shape record, which clip records are too.
constexpr std::size_t kShapeHeadBytes = 1 + 1 + 16;

// The fill, stroke and dash fields of a shape record.
std::size_t paint_size(const GeomShape& shape) {
  const std::uint8_t flags = shape_flags(shape);
  std::size_t size = 0;
  if (flags & kGeomBinHasFill) size += 4 + text_bytes(*shape.fill);
  if (flags & kGeomBinHasStroke) size += 4 + text_bytes(*shape.stroke) + 4;
  if (flags & kGeomBinHasDash) size += 2 + 4 * dash_count(shape);
  return size;
}

// A line's box and contours: one contour of two points.
constexpr std::size_t kLineFieldsBytes = 16 + 4 + 4 + 16;
// Line heads up to this long, a stroke colour of some 20 bytes, are copied whole at once.
constexpr std::size_t kShortLineHead = 32;
static_assert(kShortLineHead <= kLineFieldsBytes, "a short head's copy stays within its record");

// Tag, flags and paint: the fields of a shape record before its box.
std::size_t shape_head_size(const GeomShape& shape) { return 2 + paint_size(shape); }

std::size_t record_size(const GeomShape& shape) { return shape_head_size(shape) + 16 + contours_size(shape.sp); }
std::size_t record_size(const GeomText& text) {
  return 1 + 16 + 12 + text_bytes(text.s) + text_bytes(text.fill) + text_bytes(text.fam);
}
std::size_t record_size(const GeomImage& image) { return 1 + 48 + 16 + 4 + text_bytes(image_url(image)); }
std::size_t record_size(const GeomClip& clip) { return kShapeHeadBytes + contours_size(clip.sp); }
std::size_t record_size(const GeomClipEnd&) { return kShapeHeadBytes + 4; }

// Magic, version, size, fonts and record count.
std::size_t header_size(const std::vector<GeomFont>& fonts) {
  std::size_t size = 4 + 1 + 8 + 8 + 4 + 4;
  for (const GeomFont& font : fonts) size += 8 + text_bytes(font.fam) + text_bytes(font.url);
  return size;
}

std::size_t encoded_size(const PageGeometry& geometry) {
  const std::vector<GeomPrimitive>& records = geometry.prims;
  HandOff hand_off;
  const std::size_t total = tbb::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, records.size()), header_size(geometry.fonts),
      hand_off([&](const tbb::blocked_range<std::size_t>& range, std::size_t sum) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
          sum += std::visit([](const auto& r) { return record_size(r); }, records[i]);
        }
        return sum;
      }),
      hand_off(std::plus<>()));
  hand_off.taken();
  return total;
}

// The fields of the format, little-endian, written into room of the exact size (record_size tells).
class FieldWriter {
 public:
  FieldWriter(std::uint8_t* room, std::size_t length) : at_(room), end_(room + length) {}
  ~FieldWriter() { assert(at_ == end_); }

  void u8(std::uint8_t value) { put(&value, 1); }
  void u16(std::uint16_t value) { little_endian(value); }
  void u32(std::uint32_t value) { little_endian(value); }
  void f32(double value) { little_endian(std::bit_cast<std::uint32_t>(geom_bin_f32(value))); }
  void f64(double value) { little_endian(std::bit_cast<std::uint64_t>(value)); }
  void count(std::size_t value) { u32(static_cast<std::uint32_t>(value)); }
  void str(std::string_view text) {
    const std::size_t length = text_bytes(text);
    count(length);
    put(text.data(), length);
  }
  void raw(const char* data, std::size_t length) { put(data, length); }

 private:
  void put(const void* data, std::size_t length) {
    assert(length <= std::size_t(end_ - at_));
    std::memcpy(at_, data, length);
    at_ += length;
  }

  template <typename T>
  void little_endian(T value) {
    if constexpr (std::endian::native == std::endian::little) return put(&value, sizeof(T));
    std::uint8_t buffer[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) buffer[i] = static_cast<std::uint8_t>(value >> (8 * i));
    put(buffer, sizeof(T));
  }

  std::uint8_t* at_;
  std::uint8_t* const end_;
};

void write_box(FieldWriter& out, const GeomBox& box) {
  for (double value : box) out.f32(value);
}

void write_point(FieldWriter& out, const Point& p) {
  out.f32(p.x);
  out.f32(p.y);
}

void write_contours(FieldWriter& out, const std::vector<std::vector<Point>>& contours) {
  out.count(contours.size());
  for (const auto& polyline : contours) {
    out.count(polyline.size());
    for (const Point& p : polyline) write_point(out, p);
  }
}

void write_shape_head(FieldWriter& out, const GeomShape& shape) {
  const std::uint8_t flags = shape_flags(shape);
  out.u8(static_cast<std::uint8_t>(GeomBinTag::Shape));
  out.u8(flags);
  if (flags & kGeomBinHasFill) out.str(*shape.fill);
  if (flags & kGeomBinHasStroke) {
    out.str(*shape.stroke);
    out.f32(shape.sw);
  }
  if (flags & kGeomBinHasDash) {
    const std::size_t count = dash_count(shape);
    out.u16(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) out.f32(shape.dash[i]);
  }
}

void write_record(FieldWriter& out, const GeomShape& shape) {
  write_shape_head(out, shape);
  write_box(out, shape.bbox);
  write_contours(out, shape.sp);
}

// A line's record from its box on, gathered on the stack and stored at once.
void write_line_fields(std::uint8_t* room, const LineEnds& line) {
  std::uint8_t fields[kLineFieldsBytes];
  FieldWriter out(fields, sizeof fields);
  write_box(out, line.box);
  out.count(1);
  out.count(2);
  write_point(out, line.from);
  write_point(out, line.to);
  std::memcpy(room, fields, sizeof fields);
}

void write_record(FieldWriter& out, const GeomText& text) {
  out.u8(static_cast<std::uint8_t>(GeomBinTag::Text));
  out.f32(text.x);
  out.f32(text.y);
  out.f32(text.fs);
  out.f32(text.rot);
  out.str(text.s);
  out.str(text.fill);
  out.str(text.fam);
}

void write_record(FieldWriter& out, const GeomImage& image) {
  out.u8(static_cast<std::uint8_t>(GeomBinTag::Image));
  for (double value : {image.m.a, image.m.b, image.m.c, image.m.d, image.m.e, image.m.f}) out.f64(value);
  write_box(out, image.bbox);
  out.str(image_url(image));
}

void write_record(FieldWriter& out, const GeomClip& clip) {
  out.u8(static_cast<std::uint8_t>(GeomBinTag::Shape));
  out.u8(kGeomBinClip | (clip.even_odd ? kGeomBinEvenOdd : 0));
  write_box(out, clip.bbox);
  write_contours(out, clip.sp);
}

void write_record(FieldWriter& out, const GeomClipEnd&) {
  out.u8(static_cast<std::uint8_t>(GeomBinTag::Shape));
  out.u8(kGeomBinClipEnd);
  write_box(out, GeomBox{});
  write_contours(out, {});
}

// The whole buffer's bytes, appended to by the part.
class BufferBytes {
 public:
  explicit BufferBytes(std::size_t expected_size) { bytes_.reserve(expected_size); }

  // Room for the next length bytes, counted as written; past the expected size the buffer grows.
  std::uint8_t* extend(std::size_t length) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + length);
    return bytes_.data() + at;
  }
  void append(const PartBytes& part) { bytes_.insert(bytes_.end(), part.data(), part.data() + part.size()); }

  std::uint8_t* data() { return bytes_.data(); }
  std::vector<std::uint8_t> finish() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Records written one after another into Bytes, and how many.
template <typename Bytes>
class RecordWriter : public GeometryRecords {
 public:
  template <typename... Arguments>
  explicit RecordWriter(Arguments&&... arguments) : bytes_(std::forward<Arguments>(arguments)...) {}

  void record(GeomPrimitive&& record) override { write(record); }
  // The fields before the box are those of the last lines' when their style comes again.
  bool lines(const GeomLines& lines) override {
    if (!lines.same_style || head_size_ == 0) {
      head_size_ = shape_head_size(lines.style);
      line_head_.resize(std::max(head_size_, kShortLineHead));
      FieldWriter head(line_head_.data(), head_size_);
      write_shape_head(head, lines.style);
    }
    std::uint8_t* room = bytes_.extend((head_size_ + kLineFieldsBytes) * lines.lines.size());
    // A short head is stored by a copy of fixed size, whose bytes past the head the fields overwrite.
    if (head_size_ <= kShortLineHead) {
      write_lines(room, lines, [this](std::uint8_t* at) { std::memcpy(at, line_head_.data(), kShortLineHead); });
    } else {
      write_lines(room, lines, [this](std::uint8_t* at) { std::memcpy(at, line_head_.data(), head_size_); });
    }
    records_ += lines.lines.size();
    return true;
  }
  void write(const GeomPrimitive& record) {
    std::visit([&](const auto& r) { write_one(r); }, record);
  }

  const Bytes& bytes() const { return bytes_; }
  Bytes& bytes() { return bytes_; }
  std::size_t records() const { return records_; }

 protected:
  template <typename Record>
  void write_one(const Record& record) {
    const std::size_t size = record_size(record);
    FieldWriter out(bytes_.extend(size), size);
    write_record(out, record);
    ++records_;
  }

  template <typename WriteHead>
  void write_lines(std::uint8_t* room, const GeomLines& lines, WriteHead write_head) {
    for (const Primitive& line : lines.lines) {
      write_head(room);
      write_line_fields(room + head_size_, line_ends(*std::get_if<Line>(&line), lines.m));
      room += head_size_ + kLineFieldsBytes;
    }
  }

  Bytes bytes_;
  std::size_t records_ = 0;
  // The last line's head in its first head_size_ bytes; none while 0.
  std::vector<std::uint8_t> line_head_;
  std::size_t head_size_ = 0;
};

// A part's records, written on its own thread.
class PartWriter : public RecordWriter<PartBytes> {
 public:
  void clear() {
    bytes_.clear();
    records_ = 0;
    head_size_ = 0;
  }
};

// Magic, version, size, fonts and the count of the records that follow.
void write_header(FieldWriter& out, double width, double height, const std::vector<GeomFont>& fonts,
                  std::size_t records) {
  out.raw(kGeomBinMagic, sizeof kGeomBinMagic);
  out.u8(kGeomBinVersion);
  out.f64(width);
  out.f64(height);
  out.count(fonts.size());
  for (const GeomFont& font : fonts) {
    out.str(font.fam);
    out.str(font.url);
  }
  out.count(records);
}

// The buffer's header, then its records as they come; the record count is written at the end.
class GeomBinWriter : public RecordWriter<BufferBytes> {
 public:
  GeomBinWriter(std::size_t expected_size, double width, double height, const std::vector<GeomFont>& fonts)
      : RecordWriter(expected_size) {
    const std::size_t size = header_size(fonts);
    FieldWriter out(bytes_.extend(size), size);
    write_header(out, width, height, fonts, 0);
    count_at_ = size - 4;
  }

  void append(const PartWriter& part) {
    bytes_.append(part.bytes());
    records_ += part.records();
  }
  std::vector<std::uint8_t> finish() {
    FieldWriter(bytes_.data() + count_at_, 4).count(records_);
    return bytes_.finish();
  }

 private:
  std::size_t count_at_ = 0;
};

// Bytes expected of a part's records before they are made: a line's record is about 60 bytes and
// two points of work.
constexpr std::size_t kExpectedBytesPerWork = 32;

// Records written outside parts are kept in pieces of about this size.
constexpr std::size_t kLoosePieceBytes = std::size_t{4} << 20;

// A part's records, and the points of work it was sized for.
struct BinPart : PartWriter {
  std::size_t work = 0;
};

// The records stay in the parts they were written in, each sized once as it is handed out; records
// written between parts go to pieces of their own. The header, which counts the records, is written
// last and goes first.
class GeomBinStream : public GeometrySink {
 public:
  GeomBinStream(double width, double height) : width_(width), height_(height) {}

  void fonts(std::vector<GeomFont> fonts) override { fonts_ = std::move(fonts); }
  void record(GeomPrimitive&& record) override {
    loose_.write(record);
    if (loose_.bytes().size() >= kLoosePieceBytes) keep_loose();
  }
  std::unique_ptr<GeometryRecords> new_part(std::size_t work) override {
    auto part = std::make_unique<BinPart>();
    part->bytes().reserve(room_.for_work(work));
    part->work = work;
    return part;
  }
  void append(std::unique_ptr<GeometryRecords> part) override {
    keep_loose();
    auto& records = static_cast<BinPart&>(*part);
    room_.took(records.work, records.bytes().size());
    keep(records);
  }
  BytePieces finish() {
    keep_loose();
    const std::size_t size = header_size(fonts_);
    PartBytes header;
    {
      FieldWriter out(header.extend(size), size);
      write_header(out, width_, height_, fonts_, records_);
    }
    BytePieces pieces;
    pieces.add(header.take(), size);
    for (auto& [bytes, length] : kept_) pieces.add(std::move(bytes), length);
    kept_.clear();
    return pieces;
  }

 private:
  void keep(PartWriter& part) {
    records_ += part.records();
    const std::size_t size = part.bytes().size();
    kept_.emplace_back(part.bytes().take(), size);
  }
  void keep_loose() {
    if (loose_.records() == 0) return;
    keep(loose_);
    loose_.clear();
  }

  const double width_, height_;
  std::vector<GeomFont> fonts_;
  PartWriter loose_;
  std::vector<std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> kept_;
  std::size_t records_ = 0;
  PartRoom room_{kExpectedBytesPerWork};
};

// Records written together on one thread when a whole list is encoded.
constexpr std::size_t kRecordsPerPart = 4096;
// Parts being written at once, per thread of the pool.
constexpr std::size_t kPartsInFlightPerThread = 2;

}  // namespace

float geom_bin_f32(double value) {
  return static_cast<float>(value);
}

std::vector<std::uint8_t> encode_geom_bin(const PageGeometry& geometry) {
  GeomBinWriter writer(encoded_size(geometry), geometry.width, geometry.height, geometry.fonts);
  const std::vector<GeomPrimitive>& records = geometry.prims;
  std::size_t next = 0;
  using Part = std::shared_ptr<PartWriter>;
  HandOff hand_off;
  tbb::parallel_pipeline(
      kPartsInFlightPerThread * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()),
      tbb::make_filter<void, std::pair<std::size_t, std::size_t>>(
          tbb::filter_mode::serial_in_order,
          hand_off([&](tbb::flow_control& control) {
            if (next == records.size()) control.stop();
            const std::size_t first = next;
            next = std::min(records.size(), next + kRecordsPerPart);
            return std::pair{first, next};
          })) &
          tbb::make_filter<std::pair<std::size_t, std::size_t>, Part>(
              tbb::filter_mode::parallel,
              hand_off([&](std::pair<std::size_t, std::size_t> range) {
                auto part = std::make_shared<PartWriter>();
                for (std::size_t i = range.first; i < range.second; ++i) part->write(records[i]);
                return part;
              })) &
          tbb::make_filter<Part, void>(tbb::filter_mode::serial_in_order,
                                       hand_off([&](const Part& part) { writer.append(*part); })));
  hand_off.taken();
  return writer.finish();
}

BytePieces page_geom_bin_pieces(const Page& page, double tolerance, std::size_t part_size) {
  GeomBinStream stream(page.width, page.height);
  stream_page_geometry(page, tolerance, stream, GeomFonts::ByFamily, part_size);
  return stream.finish();
}

std::vector<std::uint8_t> page_geom_bin(const Page& page, double tolerance, std::size_t part_size) {
  return page_geom_bin_pieces(page, tolerance, part_size).joined();
}

}  // namespace tavro
