#include "core/dwf/w2d.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/page_layers.hpp"
#include "core/support/map_ahead.hpp"
#include "core/support/utf.hpp"

namespace tavro::dwf {
namespace {

// Shorter streams cannot hold a header and a record.
constexpr std::size_t kMinStreamBytes = 8;
// W2D angles are in 1/65536 degree; 11796480 = 180 * 65536.
constexpr double kAngleToRadians = std::numbers::pi / 11796480.0;
// Without a ")" the records begin this far after the "(" of "(DWF V".
constexpr std::size_t kHeaderWithoutClose = 21;
// Fixed part of a text record before its bytes: x, y, size, angle and the count.
constexpr std::uint64_t kTextFixedBytes = 18;
// Fixed part of a layer record before its name: the count.
constexpr std::uint64_t kLayerFixedBytes = 2;
constexpr std::string_view kHeaderMagic = "(DWF V";
// The shortest record that adds a primitive: a circle (type, length and three ints).
constexpr std::size_t kShortestGeometryRecord = 14;
// A layer run this long is sized at once for the most the rest of the stream can add to it.
constexpr std::size_t kLongRun = 4096;

enum RecordType : std::uint8_t {
  kLine = 3,
  kPolyline = 4,
  kPolygon = 6,
  kCircle = 7,
  kArc = 9,
  kEllipse = 11,
  kText = 13,
  kColor = 20,
  kLineWeight = 21,
  kDashPattern = 22,
  kVisibility = 35,
  kLayer = 37,
  kEndOfStream = 255,
};

// Little-endian reads bounded by the end of the stream; a read that runs out moves to the end.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> data, std::size_t pos) : data_(data), pos_(pos) {}

  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }

  std::optional<std::uint8_t> u8() {
    if (remaining() < 1) return std::nullopt;
    return data_[pos_++];
  }
  std::optional<std::uint16_t> u16() {
    if (remaining() < 2) return run_out<std::uint16_t>();
    const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::optional<std::uint32_t> u32() {
    if (remaining() < 4) return run_out<std::uint32_t>();
    const std::uint8_t* b = data_.data() + pos_;
    const std::uint32_t v = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                            std::uint32_t{b[3]} << 24;
    pos_ += 4;
    return v;
  }
  std::optional<std::int32_t> i32() {
    const auto v = u32();
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
  }
  void skip_to_end() { pos_ = data_.size(); }
  // The next count bytes, or nothing with the cursor at the end when fewer remain.
  std::optional<std::span<const std::uint8_t>> bytes(std::size_t count) {
    if (remaining() < count) return run_out<std::span<const std::uint8_t>>();
    const auto out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
  }

 private:
  template <typename T>
  std::optional<T> run_out() {
    skip_to_end();
    return std::nullopt;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_;
};

struct Extent {
  bool any = false;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;

  void add(double x, double y) {
    if (!any) {
      any = true;
      min_x = max_x = x;
      min_y = max_y = y;
      return;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
};

struct DecodeState {
  DecodeState(ContentBudget& budget, bool keep) : budget(budget), keep(keep) {}

  ContentBudget& budget;
  bool keep;  // the primitives go into the page; without it they are only charged
  Page page;
  std::vector<Primitive>* kept = nullptr;  // page's primitives, to change, while keep
  Color color{0, 0, 0, 1};
  double line_weight = 1.0;
  std::vector<double> dash;
  bool drawing = true;
  std::string layer_name;
  std::string layer_key;  // of layer_name, while it is not empty
  std::unordered_map<std::string, std::string> layer_keys;  // layer name -> key
  bool run_open = false;  // the page's last primitive is the group of layer_key's current run
  std::uint64_t bytes_left = 0;  // of the stream from the record being read, as far as known
  Extent extent;

  // The most primitives the rest of the stream can add within the sheet's budget.
  std::size_t room() const {
    return static_cast<std::size_t>(
        std::min(bytes_left / kShortestGeometryRecord, budget.sheet_limit() / sizeof(Primitive)));
  }

  StrokeStyle stroke() const { return {dash, color, line_weight, LineCap::Flat, LineJoin::Miter}; }
};

// The layer's key; nothing when a new layer is refused by the budget.
std::optional<std::string> find_or_create_layer(DecodeState& state, const std::string& name) {
  const auto found = state.layer_keys.find(name);
  if (found != state.layer_keys.end()) return found->second;
  if (!state.budget.charge(sizeof(Layer) + 3 * name.size())) return std::nullopt;
  std::string key = add_layer(state.page, Layer{name, std::nullopt, true});
  state.layer_keys.emplace(name, key);
  return key;
}

// Starts the group of the current layer's run, charged as one primitive more; false when refused.
bool open_run(DecodeState& state) {
  if (!state.budget.charge(sizeof(Primitive))) return false;
  if (state.keep) state.kept->push_back(Group{{}, Matrix{}, state.layer_key});
  state.run_open = true;
  return true;
}

// The list the next primitive goes into: the page's, or the group of the open layer run.
std::vector<Primitive>& current_list(DecodeState& state) {
  std::vector<Primitive>& primitives = *state.kept;
  if (state.layer_name.empty()) return primitives;
  std::vector<Primitive>& run = std::get<Group>(primitives.back()).children;
  // A long run grows once to what the rest of the stream can add, not by doubling: no copy of it all,
  // nor two copies held at once.
  if (run.size() == run.capacity() && run.size() >= kLongRun) {
    run.reserve(run.size() + std::max(state.room(), run.size()));
  }
  return run;
}

// Content of a layer goes in painting order into a group of that layer; the stream may switch layers
// and come back, which starts another group.
template <typename Shape>
void push_primitive(DecodeState& state, Shape&& shape) {
  const bool starts_run = !state.layer_name.empty() && !state.run_open;
  std::vector<Primitive>* list = state.keep && !starts_run ? &current_list(state) : nullptr;
  if (list && list->size() < list->capacity()) {
    // Built in place, and taken back when the budget refuses it.
    map_list_ahead(*list);
    list->emplace_back(std::forward<Shape>(shape));
    if (!state.budget.charge(list->back())) list->pop_back();
    return;
  }
  // Charged before it takes room, and before the group its run starts.
  Primitive primitive(std::forward<Shape>(shape));
  if (!state.budget.charge(primitive) || (starts_run && !open_run(state)) || !state.keep) return;
  (list ? *list : current_list(state)).push_back(std::move(primitive));
}

// Ends the current layer run; a run sized for more than it drew gives the spare room back.
void close_run(DecodeState& state) {
  if (!state.run_open) return;
  state.run_open = false;
  if (!state.keep) return;
  std::vector<Primitive>& run = std::get<Group>(state.kept->back()).children;
  if (run.capacity() > 2 * run.size()) run.shrink_to_fit();
}

std::vector<double> dash_for_kind(std::uint16_t kind) {
  switch (kind) {
    case 1: return {6, 3};
    case 2: return {1, 3};
    case 3: return {6, 3, 1, 3};
    case 4: return {6, 3, 1, 3, 1, 3};
    default: return {};
  }
}

// Reads a point list and adds the polyline or polygon; false when the stream ran out.
bool read_w2d_points(Cursor& in, DecodeState& state, bool closed) {
  if (in.remaining() < 2) return false;
  const std::uint16_t count = *in.u16();
  std::vector<Point> points;
  points.reserve(std::min<std::size_t>(count, in.remaining() / 8));
  bool complete = true;
  for (std::uint16_t k = 0; k < count; ++k) {
    if (in.remaining() < 8) {
      in.skip_to_end();
      complete = false;
      break;
    }
    const double x = *in.i32();
    const double y = *in.i32();
    state.extent.add(x, y);
    points.push_back({x, y});
  }
  if (points.size() >= 2) {
    if (closed) {
      push_primitive(state, Polygon{std::move(points), state.stroke(), NoPaint{}});
    } else {
      push_primitive(state, Polyline{std::move(points), state.stroke(), false});
    }
  }
  return complete;
}

// Reads up to four ints; the count read is returned.
template <std::size_t N>
std::size_t read_ints(Cursor& in, std::int32_t (&out)[N]) {
  for (std::size_t k = 0; k < N; ++k) {
    const auto v = in.i32();
    if (!v) return k;
    out[k] = *v;
  }
  return N;
}

std::uint64_t bytes_after_fixed(std::uint64_t length, std::uint64_t fixed) {
  return length >= fixed ? length - fixed : 0;
}

// A 16-bit byte count, then that many bytes (no more than the record holds), as text; a short read clears go_on.
std::string read_counted_string(Cursor& in, std::uint64_t length, std::uint64_t fixed_bytes, bool& go_on) {
  std::uint16_t count = 0;
  if (const auto n = in.u16()) {
    count = *n;
  } else {
    go_on = false;
  }
  const auto taken =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_after_fixed(length, fixed_bytes)));
  const auto bytes = in.bytes(taken);
  if (!bytes) go_on = false;
  // Bytes cut off by the end of the stream count as zeros, which leave no text.
  return bytes ? read_w2d_string(*bytes) : std::string();
}

bool read_text(Cursor& in, std::uint64_t length, DecodeState& state) {
  std::int32_t values[4] = {0, 0, 12, 0};
  for (auto& value : values) {
    if (const auto v = in.i32()) value = *v;
  }
  bool go_on = true;
  std::string content = read_counted_string(in, length, kTextFixedBytes, go_on);
  const double x = values[0], y = values[1];
  state.extent.add(x, y);
  Text text;
  text.text = std::move(content);
  text.font_family = "Helvetica";
  text.x = x;
  text.y = y;
  text.font_size = values[2];
  text.fill = state.color;
  text.rotation = values[3] * kAngleToRadians;
  push_primitive(state, std::move(text));
  return go_on;
}

bool read_layer(Cursor& in, std::uint64_t length, DecodeState& state) {
  bool go_on = true;
  std::string name = read_counted_string(in, length, kLayerFixedBytes, go_on);
  auto key = find_or_create_layer(state, name);
  if (!key) return false;
  if (name != state.layer_name) close_run(state);
  state.layer_name = std::move(name);
  state.layer_key = std::move(*key);
  return go_on;
}

bool is_geometry(std::uint8_t type) {
  switch (type) {
    case kLine: case kPolyline: case kPolygon: case kCircle: case kArc: case kEllipse: case kText:
      return true;
    default:
      return false;
  }
}

// Handles one record whose payload starts at the cursor; false ends the decoding.
bool handle_record(std::uint8_t type, std::uint64_t length, Cursor& in, DecodeState& state) {
  if (is_geometry(type) && !state.drawing) return true;
  switch (type) {
    case kLine: {
      std::int32_t v[4];
      if (read_ints(in, v) < 4) return false;
      state.extent.add(v[0], v[1]);
      state.extent.add(v[2], v[3]);
      push_primitive(state, Line{state.stroke(), double(v[0]), double(v[1]), double(v[2]), double(v[3])});
      return true;
    }
    case kPolyline: return read_w2d_points(in, state, false);
    case kPolygon: return read_w2d_points(in, state, true);
    case kCircle: {
      std::int32_t v[3];
      if (read_ints(in, v) < 3) return false;
      const double cx = v[0], cy = v[1], r = v[2];
      state.extent.add(cx - r, cy - r);
      state.extent.add(cx + r, cy + r);
      push_primitive(state, Ellipse{state.stroke(), NoPaint{}, cx, cy, r, r});
      return true;
    }
    case kArc: {
      std::int32_t v[5];
      if (read_ints(in, v) < 5) return false;
      const double cx = v[0], cy = v[1], r = v[2];
      const double start = v[3] * kAngleToRadians;
      const double sweep = v[4] * kAngleToRadians - start;
      state.extent.add(cx - r, cy - r);
      state.extent.add(cx + r, cy + r);
      push_primitive(state, Arc{state.stroke(), cx, cy, r, r, start, sweep});
      return true;
    }
    case kEllipse: {
      std::int32_t v[4];
      if (read_ints(in, v) < 4) return false;
      const double cx = v[0], cy = v[1], rx = v[2], ry = v[3];
      state.extent.add(cx - rx, cy - ry);
      state.extent.add(cx + rx, cy + ry);
      push_primitive(state, Ellipse{state.stroke(), NoPaint{}, cx, cy, rx, ry});
      return true;
    }
    case kText: return read_text(in, length, state);
    case kColor: {
      const auto r = in.u8(), g = in.u8(), b = in.u8();
      if (!r || !g || !b) return false;
      const auto a = in.u8();
      state.color = {*r / 255.0f, *g / 255.0f, *b / 255.0f, a ? *a / 255.0f : 1.0f};
      return a.has_value();
    }
    case kLineWeight: {
      const auto w = in.i32();
      if (!w) return false;
      state.line_weight = std::max<double>(*w, 0.1);
      return true;
    }
    case kDashPattern: {
      const auto kind = in.u16();
      if (!kind) return false;
      state.dash = dash_for_kind(*kind);
      return true;
    }
    case kVisibility: {
      const auto flag = in.u8();
      if (!flag) return false;
      state.drawing = *flag != 0;
      return true;
    }
    case kLayer: return read_layer(in, length, state);
    default: return true;
  }
}

// Reads the length fields at pos; false when the stream ends inside them.
bool read_length(Cursor& in, std::uint64_t& length) {
  const auto short_length = in.u8();
  if (!short_length) return false;
  length = *short_length;
  if (length != 255) return true;
  const auto long_length = in.u16();
  if (!long_length) return false;
  length = *long_length;
  if (length != 65535) return true;
  const auto longer_length = in.u32();
  if (!longer_length) return false;
  length = *longer_length;
  return true;
}

// The most bytes one record reads from its start: a length of 7 bytes, then a list of 65,535 points.
constexpr std::uint64_t kLongestRecordRead = 1 + 7 + 2 + 65535 * 8;

// Reads the records of a stream given in pieces, as an archive inflates it. It holds only the bytes
// a record may still read, and handles a record once they are all in or the stream has ended, so it
// reads what a decoding of the whole stream would. Without keep the primitives are charged but not
// kept; expected_bytes (the stream's size as far as the caller knows) sizes the primitive list.
class RecordReader {
 public:
  RecordReader(ContentBudget& budget, bool keep, std::uint64_t expected_bytes)
      : state_(budget, keep), expected_bytes_(expected_bytes) {
    if (!keep) return;
    // The page is not copied while it is read, so its list stays the one to change.
    state_.kept = &state_.page.primitives.edit();
    // Sized once for the most the stream can hold and the sheet's budget keep, so the list never moves
    // every primitive while it grows; a sheet that drew far fewer gives the spare room back in finish.
    state_.kept->reserve(static_cast<std::size_t>(
        std::min(expected_bytes / kShortestGeometryRecord, budget.sheet_limit() / sizeof(Primitive))));
  }

  void feed(std::span<const std::uint8_t> piece) {
    const std::uint64_t piece_start = received_;
    received_ += piece.size();
    const std::uint64_t needed_from = first_needed();
    if (needed_from > piece_start) {  // nothing held is needed, nor the piece's bytes before needed_from
      held_.clear();
      base_ = std::min(needed_from, received_);
      piece = piece.subspan(static_cast<std::size_t>(base_ - piece_start));
    }
    held_.insert(held_.end(), piece.begin(), piece.end());
    read_records(false);
    drop_before(first_needed());
  }

  Result<Page, CoreError> finish(const std::string& name) {
    if (received_ < kMinStreamBytes) return fail(CoreError::invalid_format("Stream W2D demasiado curto"));
    read_records(true);
    close_run(state_);
    Page& page = state_.page;
    if (page.primitives.capacity() > 2 * page.primitives.size()) page.primitives.edit().shrink_to_fit();
    page.name = name;
    page.plot_scale = 1;
    page.paper_unit = PaperUnit::Inch;
    const Extent& extent = state_.extent;
    if (extent.any) {
      page.width = std::max(extent.max_x - extent.min_x, 1.0);
      page.height = std::max(extent.max_y - extent.min_y, 1.0);
    } else {
      page.width = 841;
      page.height = 594;
    }
    return std::move(page);
  }

 private:
  // A record whose length field may reach past the end of the stream: decoding resumes after what
  // it read when it does, after its length when it does not.
  struct OpenLength {
    std::uint64_t record, length, after_length, after_read;
  };

  // The first byte still to be read: none once decoding has ended, all until the header is found.
  std::uint64_t first_needed() const {
    if (done_) return std::numeric_limits<std::uint64_t>::max();
    if (open_length_) return open_length_->after_read;
    return record_.value_or(0);
  }

  // Held bytes before offset are dropped once they are at least half of what is held, so that moving
  // the rest down costs no more than the bytes received.
  void drop_before(std::uint64_t offset) {
    if (offset <= base_) return;
    const std::uint64_t drop = std::min<std::uint64_t>(offset - base_, held_.size());
    if (drop < held_.size() / 2) return;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ += drop;
  }

  // The records start after the ")" that closes the first "(DWF V" header, or a fixed distance after
  // it without one; at the stream's start without a header. False until that is known.
  bool find_records_start(bool at_end) {
    const std::string_view text(reinterpret_cast<const char*>(held_.data()), held_.size());
    if (!magic_) {
      const std::size_t found = text.find(kHeaderMagic, magic_scan_);
      if (found != std::string_view::npos) {
        magic_ = found;
      } else if (!at_end) {
        magic_scan_ = held_.size() - std::min(held_.size(), kHeaderMagic.size() - 1);
        return false;
      } else {
        record_ = 0;
        return true;
      }
    }
    const std::size_t close = text.find(')', std::max(*magic_ + kHeaderMagic.size(), close_scan_));
    if (close != std::string_view::npos) {
      record_ = close + 1;
    } else if (!at_end) {
      close_scan_ = held_.size();
      return false;
    } else {
      record_ = std::min(*magic_ + kHeaderWithoutClose, held_.size());
    }
    return true;
  }

  // Where decoding resumes after open_length_, once the bytes received or the end of the stream tell.
  bool close_open_length(bool at_end) {
    const OpenLength& open = *open_length_;
    if (open.record + open.length < received_) {
      record_ = open.after_length;
    } else if (at_end || (expected_bytes_ > 0 && open.record + open.length >= expected_bytes_)) {
      // A length past the stream's known size need not hold the rest of the stream until its end.
      record_ = open.after_read;
    } else {
      return false;
    }
    open_length_.reset();
    return true;
  }

  // Handles the records the held bytes allow; at_end when no more will come.
  void read_records(bool at_end) {
    if (!record_ && !find_records_start(at_end)) return;
    while (!done_) {
      if (open_length_ && !close_open_length(at_end)) return;
      const std::uint64_t record = *record_;
      if (record >= received_) {
        done_ = at_end;
        return;
      }
      if (!at_end && received_ - record < kLongestRecordRead) return;
      const std::size_t at = static_cast<std::size_t>(record - base_);
      if (held_[at] == kEndOfStream || state_.budget.sheet_full() || !read_record(at)) done_ = true;
    }
  }

  // Handles the record at held_[at]; false ends the decoding.
  bool read_record(std::size_t at) {
    Cursor in(held_, at + 1);
    const std::uint8_t type = held_[at];
    const std::uint64_t record = base_ + at;
    state_.bytes_left = expected_bytes_ > record ? expected_bytes_ - record : 0;
    std::uint64_t length = 0;
    if (!read_length(in, length)) return false;
    const std::uint64_t payload = base_ + in.pos();
    if (!handle_record(type, length, in, state_)) return false;
    const std::uint64_t after_read = base_ + in.pos();
    open_length_ = OpenLength{record, length, std::max(after_read, payload + length), after_read};
    return true;
  }

  DecodeState state_;
  std::vector<std::uint8_t> held_;  // the stream's bytes from base_ on
  std::uint64_t base_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t expected_bytes_;  // the stream's size, when known (a read of another size fails)
  std::optional<std::uint64_t> record_;  // where the next record starts, once the header is found
  std::optional<OpenLength> open_length_;
  std::optional<std::size_t> magic_;
  std::size_t magic_scan_ = 0, close_scan_ = 0;
  bool done_ = false;
};

// Reads a stream given in pieces; a failed read leaves budget as it was.
Result<Page, CoreError> read_w2d(const W2dPieces& stream, const std::string& name, ContentBudget& budget,
                                 bool keep) {
  const ContentBudget before = budget;
  RecordReader reader(budget, keep, stream.expected_bytes);
  auto read = stream.read([&reader](std::span<const std::uint8_t> piece) { reader.feed(piece); });
  if (!read) {
    budget = before;
    return fail(std::move(read).error());
  }
  return reader.finish(name);
}

}  // namespace

std::string read_w2d_string(std::span<const std::uint8_t> bytes) {
  std::string text;
  if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
    text = utf16le_to_utf8(bytes);
  } else {
    text = sanitize_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

Result<Page, CoreError> decode_w2d(std::span<const std::uint8_t> stream, const std::string& name) {
  ContentBudget budget;
  return decode_w2d(stream, name, budget);
}

Result<Page, CoreError> decode_w2d(std::span<const std::uint8_t> stream, const std::string& name,
                                   ContentBudget& budget) {
  RecordReader reader(budget, true, stream.size());
  // Fed a slice at a time, so the reader holds no copy of the whole stream.
  constexpr std::size_t kSlice = 1 << 20;
  for (std::size_t at = 0; at < stream.size(); at += kSlice) {
    reader.feed(stream.subspan(at, std::min(kSlice, stream.size() - at)));
  }
  return reader.finish(name);
}

Result<Page, CoreError> decode_w2d(const W2dPieces& stream, const std::string& name, ContentBudget& budget) {
  return read_w2d(stream, name, budget, true);
}

Result<Page, CoreError> measure_w2d(const W2dPieces& stream, const std::string& name, ContentBudget& budget) {
  auto page = read_w2d(stream, name, budget, false);
  if (page) {
    page->layers.clear();
    page->layer_refs.clear();
  }
  return page;
}

}  // namespace tavro::dwf
