#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_group.h>

#include "core/geometry/geometry_records.hpp"
#include "core/geometry/page_geometry.hpp"
#include "core/geometry/spares.hpp"
#include "core/model/matrix_math.hpp"
#include "core/support/pool_threads.hpp"
#include "core/support/tbb_hand_off.hpp"

namespace tavro {
namespace {

// What the walk met, kept to be made into records on another thread; the pointers are into the page.
struct ShapeItem {
  const Primitive* source;
  const StrokeStyle* stroke;
  const Paint* fill;
  FillRule fill_rule;
  std::uint32_t matrix;  // index into the chunk's matrices
};
struct TextItem {
  const Text* text;
  std::uint32_t text_matrix, matrix;
};
struct ImageItem {
  const Image* image;
  std::uint32_t matrix;
};
struct ClipItem {
  const std::vector<PathCommand>* outline;
  FillRule rule;
  std::uint32_t matrix;
};
struct ClipEndItem {};
// Consecutive lines of one list without layer keys.
struct LinesItem {
  const Primitive* first;
  std::uint32_t count;
  std::uint32_t matrix;
};
using WalkItem = std::variant<ShapeItem, TextItem, ImageItem, ClipItem, ClipEndItem, LinesItem>;

// The work of a line, the smallest entry of a list.
constexpr std::size_t kWorkPerLine = 2;

// Of the lines to come, those that fill the work left in a chunk (at least one).
std::size_t lines_filling(std::size_t work_left, std::size_t lines) {
  return std::clamp<std::size_t>((work_left + kWorkPerLine - 1) / kWorkPerLine, 1, lines);
}

// The work an item stands for: a path's commands, a polyline's points; one for anything else.
std::size_t work_of(const Primitive& source) {
  return std::visit(
      [](const auto& p) -> std::size_t {
        if constexpr (requires { p.points; }) return p.points.size() + 1;
        else if constexpr (requires { p.commands; }) return p.commands.size() + 1;
        else return 2;
      },
      source.base());
}

// A run of consecutive walk items and, once made, its records. Clips started before the chunk are
// its outer clips: whether they are written yet is known only once the chunks before it are joined.
struct Chunk {
  std::vector<WalkItem> items;
  std::vector<Matrix> matrices;
  std::size_t work = 0;
  std::unique_ptr<GeometryRecords> records;
  // The outlines of the clips started in the chunk, in order of start; moved from once written.
  std::vector<GeomClip> clips;
  // Ends of outer clips before the chunk's first record, and after it.
  std::size_t outer_ends_before = 0, outer_ends_after = 0;
  bool has_record = false;
  bool counted = false;  // in the walk's unjoined chunks
  // Clips started in the chunk and open at its end, outermost first; the first written_open are written.
  std::vector<std::uint32_t> open;
  std::size_t written_open = 0;
  std::atomic<bool> made = false;
  std::atomic<Chunk*> next = nullptr;
};

// Makes a chunk's records as one walk would: a clip is written before the first record inside it,
// and its end only when it was written.
class ChunkMaker {
 public:
  ChunkMaker(Chunk& chunk, RecordMaker& maker, GeometryRecords& out) : chunk_(chunk), maker_(maker), out_(out) {}

  // The shape is made in the chunk's own record, whose buffers a part that only writes it leaves for the next.
  // A line, which has no fill, is written straight where the records take it so.
  void shape(const Primitive& source, const StrokeStyle& stroke, const Paint& fill, FillRule rule, const Matrix& m) {
    if (std::holds_alternative<Line>(source) && std::holds_alternative<NoPaint>(fill)) return lines({&source, 1}, m);
    if (!maker_.shape(std::get<GeomShape>(shape_), source, stroke, fill, rule, m)) return;
    write_clips();
    out_.record(std::move(shape_));
  }
  // Lines that hold no fill, each as shape would make it, written a run of one stroke at a time.
  void lines(std::span<const Primitive> lines, const Matrix& m) {
    const double scale = matrix_scale(m);
    while (!lines.empty()) {
      const LineMaker::Run run = lines_.run(lines, scale);
      if (run.style) write_lines(GeomLines{*run.style, run.same_style, lines.first(run.count), m});
      lines = lines.subspan(run.count);
    }
  }
  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) { emit(maker_.text(text, text_matrix, m)); }
  void image(const Image& image, const Matrix& m) { emit(maker_.image(image, m)); }
  void clip(const std::vector<PathCommand>& outline, FillRule rule, const Matrix& m) {
    chunk_.open.push_back(static_cast<std::uint32_t>(chunk_.clips.size()));
    chunk_.clips.push_back(RecordMaker::clip(outline, rule, m));
  }
  void clip_end() {
    std::vector<std::uint32_t>& open = chunk_.open;
    if (!open.empty()) {
      open.pop_back();
      if (chunk_.written_open > open.size()) {
        chunk_.written_open = open.size();
        out_.record(GeomClipEnd{});
      }
    } else if (chunk_.has_record) {  // the chunk's first record had every outer clip written
      ++chunk_.outer_ends_after;
      out_.record(GeomClipEnd{});
    } else {
      ++chunk_.outer_ends_before;
    }
  }

  void operator()(const ShapeItem& item) {
    shape(*item.source, *item.stroke, *item.fill, item.fill_rule, matrix(item.matrix));
  }
  void operator()(const TextItem& item) { text(*item.text, matrix(item.text_matrix), matrix(item.matrix)); }
  void operator()(const ImageItem& item) { image(*item.image, matrix(item.matrix)); }
  void operator()(const ClipItem& item) { clip(*item.outline, item.rule, matrix(item.matrix)); }
  void operator()(const ClipEndItem&) { clip_end(); }
  void operator()(const LinesItem& item) { lines({item.first, item.count}, matrix(item.matrix)); }

 private:
  const Matrix& matrix(std::uint32_t index) const { return chunk_.matrices[index]; }

  void write_lines(const GeomLines& lines) {
    write_clips();
    if (out_.lines(lines)) return;
    for (const Primitive& line : lines.lines) {
      shape_of_line(std::get<GeomShape>(shape_), lines.style, line_ends(*std::get_if<Line>(&line), lines.m));
      out_.record(std::move(shape_));
    }
  }

  void emit(std::optional<GeomPrimitive> record) {
    if (!record) return;
    write_clips();
    out_.record(std::move(*record));
  }

  // Before a record: the clips open around it not yet written.
  void write_clips() {
    chunk_.has_record = true;
    for (; chunk_.written_open < chunk_.open.size(); ++chunk_.written_open) {
      out_.record(std::move(chunk_.clips[chunk_.open[chunk_.written_open]]));
    }
  }

  Chunk& chunk_;
  RecordMaker& maker_;
  GeometryRecords& out_;
  // Stays a shape: moving a variant keeps its kind.
  GeomPrimitive shape_ = GeomShape{};
  LineMaker lines_;
};

// Makes the records of a range of a list as it is walked, with no items between, in chunks of about
// part_size work each.
class RangeMaker : public Device {
 public:
  RangeMaker(RecordMaker& maker, GeometrySink& sink, std::size_t part_size, std::size_t first_work)
      : maker_(maker), sink_(sink), part_size_(part_size), first_work_(first_work) {}

  void shape(const Shape& shape, const Matrix& m) override {
    chunk().shape(shape.source, shape.stroke, shape.fill, shape.fill_rule, m);
    took(work_of(shape.source));
  }
  void lines(std::span<const Primitive> lines, const Matrix& m) override {
    while (!lines.empty()) {
      const std::size_t count = lines_filling(part_size_ - work_, lines.size());
      chunk().lines(lines.first(count), m);
      took(kWorkPerLine * count);
      lines = lines.subspan(count);
    }
  }
  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    chunk().text(text, text_matrix, m);
    took(1);
  }
  void image(const Image& image, const Matrix& m) override {
    chunk().image(image, m);
    took(1);
  }
  void begin_group(const GroupEntry& group, const Matrix& m) override {
    if (!group.clip) return;
    chunk().clip(*group.clip, group.clip_rule, m);
    took(1);
  }
  void end_group(const GroupEntry& group) override {
    if (!group.clip) return;
    chunk().clip_end();
    took(1);
  }

  // The chunks made, in order; a clip open at the end of one is written by a later one.
  std::deque<Chunk>& chunks() { return chunks_; }
  std::size_t work() const { return total_work_; }

 private:
  ChunkMaker& chunk() {
    if (!maker_in_chunk_) {
      Chunk& chunk = chunks_.emplace_back();
      chunk.records = sink_.new_part(chunks_.size() == 1 ? first_work_ : part_size_);
      maker_in_chunk_.emplace(chunk, maker_, *chunk.records);
    }
    return *maker_in_chunk_;
  }
  void took(std::size_t work) {
    total_work_ += work;
    work_ += work;
    if (work_ < part_size_) return;
    work_ = 0;
    maker_in_chunk_.reset();
  }

  RecordMaker& maker_;
  GeometrySink& sink_;
  const std::size_t part_size_, first_work_;
  std::deque<Chunk> chunks_;
  std::optional<ChunkMaker> maker_in_chunk_;
  std::size_t work_ = 0;  // of the chunk being made
  std::size_t total_work_ = 0;
};

// Hands the made chunks to the sink in walk order, writing the outer clips each one needs first.
class ChunkJoiner {
 public:
  explicit ChunkJoiner(GeometrySink& sink) : sink_(sink) {}

  void join(Chunk& chunk) {
    for (std::size_t i = 0; i < chunk.outer_ends_before; ++i) end_clip();
    if (chunk.has_record) {
      for (; written_ < open_.size(); ++written_) {
        const OpenClip& clip = open_[written_];
        sink_.record(std::move(clip.chunk->clips[clip.index]));
      }
    }
    for (std::size_t i = 0; i < chunk.outer_ends_after; ++i) open_.pop_back();
    written_ = std::min(written_, open_.size());
    const std::size_t outer = open_.size();
    for (std::uint32_t index : chunk.open) open_.push_back({&chunk, index});
    if (chunk.written_open > 0) written_ = outer + chunk.written_open;
    sink_.append(std::move(chunk.records));
  }

 private:
  struct OpenClip {
    Chunk* chunk;
    std::uint32_t index;
  };

  void end_clip() {
    open_.pop_back();
    if (written_ > open_.size()) {
      written_ = open_.size();
      sink_.record(GeomClipEnd{});
    }
  }

  GeometrySink& sink_;
  // Each clip not yet ended; the first written_ of them are written.
  std::vector<OpenClip> open_;
  std::size_t written_ = 0;
};

// Room for items made at the start of a chunk: a chunk of lines holds half its work in items.
constexpr std::size_t kReservedItems = kGeometryPartSize / 2;

// Chunks per pool thread that may wait to be joined before the walk waits for them.
constexpr std::size_t kMostUnjoinedPerThread = 8;

// Ranges of a long list being walked at once, per thread of the pool.
constexpr std::size_t kRangesInFlightPerThread = 2;

// Entries of a long list walked together: a part's work of lines, kMostRangeEntries at most, and fewer
// where that leaves the list fewer than kLeastRanges ranges, though not below kFewestRangeEntries;
// before any range is made, few. Long ranges keep the pool's hand-overs rare, and the ranges in flight
// hold a few megabytes of records per thread.
constexpr std::size_t kMostRangeEntries = 4096;
constexpr std::size_t kFewestRangeEntries = 1024;
constexpr std::size_t kFirstRangeEntries = 16;
// Ranges a list makes at least to be walked in ranges; shorter lists are walked here.
constexpr std::size_t kLeastRanges = 32;

// Gathers the walk into chunks of about part_size work each and makes them on the pool while the walk
// goes on; each made chunk is joined as soon as those before it are.
class ChunkedWalk : public Device {
 public:
  ChunkedWalk(RecordMaker& maker, GeometrySink& sink, std::size_t part_size)
      : maker_(maker), sink_(sink), joiner_(sink), part_size_(std::max<std::size_t>(part_size, 1)),
        threads_(pool_threads()) {
    current_ = &new_chunk();
    next_to_join_ = current_;
  }
  // The tasks are waited for by finish, or by the group itself when an exception leaves early.
  ~ChunkedWalk() noexcept override = default;

  void shape(const Shape& shape, const Matrix& m) override {
    add(ShapeItem{&shape.source, &shape.stroke, &shape.fill, shape.fill_rule, matrix(m)}, work_of(shape.source));
  }
  void lines(std::span<const Primitive> lines, const Matrix& m) override {
    while (!lines.empty()) {
      const std::size_t count = lines_filling(part_size_ - current_->work, lines.size());
      add(LinesItem{lines.data(), static_cast<std::uint32_t>(count), matrix(m)}, kWorkPerLine * count);
      lines = lines.subspan(count);
    }
  }
  void text(const Text& text, const Matrix& text_matrix, const Matrix& m) override {
    const std::uint32_t own = matrix(text_matrix);
    add(TextItem{&text, own, matrix(m)}, 1);
  }
  void image(const Image& image, const Matrix& m) override { add(ImageItem{&image, matrix(m)}, 1); }
  void begin_group(const GroupEntry& group, const Matrix& m) override {
    if (group.clip) add(ClipItem{group.clip, group.clip_rule, matrix(m)}, 1);
  }
  void end_group(const GroupEntry& group) override {
    if (group.clip) add(ClipEndItem{}, 1);
  }

  // A long list is cut into ranges of about a part's work each, as far as the ranges made so far
  // tell, walked and made on the pool; the ranges are joined in order after what came before.
  bool walk_ranges(const ListRanges& list) override {
    const std::span<const Primitive> entries = list.entries();
    const std::size_t longest = std::clamp<std::size_t>(part_size_ / kWorkPerLine, 1, kMostRangeEntries);
    const std::size_t fewest_entries = std::min(longest, kFewestRangeEntries);
    if (entries.size() < kLeastRanges * fewest_entries) return false;
    const std::size_t most_entries = std::clamp(entries.size() / kLeastRanges, fewest_entries, longest);
    Chunk& before = *current_;
    current_ = &new_chunk();
    before.next.store(current_, std::memory_order_release);
    start(before);
    join_all();
    std::size_t next = 0;
    std::atomic<std::size_t> entries_made = 0, work_made = 0;
    // An entry counts one point of work at least: hidden ones make nothing, yet take their turn.
    const auto range_entries = [&]() -> std::size_t {
      const std::size_t made = entries_made.load(std::memory_order_relaxed);
      if (made == 0) return std::min(kFirstRangeEntries, most_entries);
      const std::size_t work = std::max(made, work_made.load(std::memory_order_relaxed));
      const double for_a_part = double(part_size_) * double(made) / double(work);
      return static_cast<std::size_t>(std::clamp(for_a_part, 1.0, double(most_entries)));
    };
    HandOff hand_off;
    tbb::parallel_pipeline(
        kRangesInFlightPerThread * static_cast<std::size_t>(threads_),
        tbb::make_filter<void, ListRange>(tbb::filter_mode::serial_in_order,
                                          hand_off([&](tbb::flow_control& control) {
                                            if (next == entries.size()) control.stop();
                                            const ListRange range{next, std::min(entries.size(), next + range_entries())};
                                            next = range.last;
                                            return range;
                                          })) &
            tbb::make_filter<ListRange, std::shared_ptr<RangeMaker>>(
                tbb::filter_mode::parallel, hand_off([&](const ListRange& range) {
                  const std::size_t first_work = std::min(part_size_, (range.last - range.first) * kWorkPerLine);
                  auto maker = std::make_shared<RangeMaker>(maker_, sink_, part_size_, first_work);
                  list.walk(range.first, range.last, *maker);
                  entries_made.fetch_add(range.last - range.first, std::memory_order_relaxed);
                  work_made.fetch_add(maker->work(), std::memory_order_relaxed);
                  return maker;
                })) &
            tbb::make_filter<std::shared_ptr<RangeMaker>, void>(
                tbb::filter_mode::serial_in_order, hand_off([&](const std::shared_ptr<RangeMaker>& range) {
                  for (Chunk& chunk : range->chunks()) joiner_.join(chunk);
                })));
    hand_off.taken();
    return true;
  }

  // Makes the last chunk here, where the walk waits for it anyway (a sheet of one chunk starts no pool
  // threads), and waits for all of them to be joined.
  void finish() {
    make(*current_);
    join_all();
  }

 private:
  Chunk& new_chunk() {
    Chunk& chunk = chunks_.emplace_back();
    chunk.items = spare_items_.take();
    chunk.items.reserve(std::min(part_size_, kReservedItems));
    return chunk;
  }

  void make(Chunk& chunk) {
    chunk.records = sink_.new_part(chunk.work);
    ChunkMaker chunk_maker(chunk, maker_, *chunk.records);
    for (const WalkItem& item : chunk.items) std::visit(chunk_maker, item);
    chunk.items.clear();
    spare_items_.give(std::move(chunk.items));
    chunk.matrices = {};
    chunk.made.store(true, std::memory_order_release);
  }

  struct ListRange {
    std::size_t first = 0, last = 0;
  };

  // Waits until every chunk started is made and joined.
  void join_all() {
    tasks_.wait();
    hand_off_.taken();
    join_made();
  }

  std::uint32_t matrix(const Matrix& m) {
    std::vector<Matrix>& matrices = current_->matrices;
    if (matrices.empty() || !(matrices.back() == m)) matrices.push_back(m);
    return static_cast<std::uint32_t>(matrices.size() - 1);
  }

  // Each kind of item is made in place in the chunk's list.
  template <typename Item>
  void add(const Item& item, std::size_t work) {
    current_->items.emplace_back(std::in_place_type<Item>, item);
    current_->work += work;
    if (current_->work < part_size_) return;
    Chunk& full = *current_;
    current_ = &new_chunk();
    full.next.store(current_, std::memory_order_release);
    start(full);
  }

  // Made on the pool, or here when there is no other thread or the pool is behind. The chunks made
  // after a slow one wait with their records for it to be joined: once that many wait, the walk
  // helps the pool and waits until every chunk is joined, so that they cannot gather without bound.
  void start(Chunk& chunk) {
    if (threads_ > 1 && unjoined_.load() >= kMostUnjoinedPerThread * static_cast<std::size_t>(threads_)) join_all();
    ++unjoined_;
    chunk.counted = true;
    if (threads_ <= 1 || in_flight_.load() >= 2 * threads_) {
      make(chunk);
      join_made();
      return;
    }
    ++in_flight_;
    tasks_.run(hand_off_([this, &chunk] {
      make(chunk);
      join_made();
      --in_flight_;
    }));
  }

  // Joins the made chunks that follow the joined ones; another thread joining already takes them.
  void join_made() {
    std::unique_lock lock(join_mutex_, std::try_to_lock);
    if (!lock) return;
    while (next_to_join_ && next_to_join_->made.load(std::memory_order_acquire)) {
      joiner_.join(*next_to_join_);
      if (next_to_join_->counted) --unjoined_;
      next_to_join_ = next_to_join_->next.load(std::memory_order_acquire);
    }
  }

  RecordMaker& maker_;
  GeometrySink& sink_;
  ChunkJoiner joiner_;
  const std::size_t part_size_;
  const int threads_;
  // Chunks stay until the end: later chunks write the outlines of clips started in earlier ones.
  std::deque<Chunk> chunks_;
  Spares<std::vector<WalkItem>> spare_items_;
  Chunk* current_ = nullptr;
  std::mutex join_mutex_;
  Chunk* next_to_join_ = nullptr;
  std::atomic<int> in_flight_ = 0;
  // Chunks started and not yet joined.
  std::atomic<std::size_t> unjoined_ = 0;
  HandOff hand_off_;
  // Last, so that it waits for its tasks before the chunks go.
  tbb::task_group tasks_;
};

}  // namespace

void stream_page_geometry(const Page& page, double tolerance, GeometrySink& sink, GeomFonts fonts,
                          std::size_t part_size) {
  RecordMaker maker(page, fonts, tolerance * tolerance);
  sink.fonts(maker.take_fonts());
  ChunkedWalk walk(maker, sink, part_size);
  walk_visible(page, WalkOptions{}, walk);
  walk.finish();
}

}  // namespace tavro
