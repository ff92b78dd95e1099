#include "core/svg/svg_ranges.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "core/support/pool_threads.hpp"
#include "core/support/tbb_hand_off.hpp"

namespace tavro::svg {
namespace {

// Entries a list has at least to be written in ranges: a shorter one is written faster on one thread.
constexpr std::size_t kLeastEntries = 4096;
// Text a range is sized for, from the text per entry of the ranges written so far: large enough that
// handing it over costs little, small enough that the ranges in flight stay paged in.
constexpr double kRangeBytes = 256 * 1024;
// Entries of the first ranges, before any is written, and of any range at most.
constexpr std::size_t kFirstRangeEntries = 64;
constexpr std::size_t kMostRangeEntries = 16384;
// Threads writing ranges at most: a few outrun what takes the text; more would only wait for it.
constexpr int kMostWriters = 4;
// Ranges being written at once, per writer.
constexpr std::size_t kRangesInFlightPerThread = 2;

// A group holding a long list, which is written in ranges of its own rather than inside one range.
bool holds_long_list(const Primitive& primitive) {
  if (const auto* group = std::get_if<Group>(&primitive.base())) return group->children.size() >= kLeastEntries;
  if (const auto* group = std::get_if<ClipGroup>(&primitive.base())) return group->children.size() >= kLeastEntries;
  return false;
}

struct Range {
  std::size_t first = 0, last = 0;
  bool here = false;
  std::shared_ptr<RangeText> text;
};

}  // namespace

bool worth_ranges(const ListRanges& list) { return list.entries().size() >= kLeastEntries && pool_threads() > 1; }

void write_in_ranges(const ListRanges& list, const RangeWriter& writer) {
  const std::span<const Primitive> entries = list.entries();
  std::size_t next = 0;
  std::atomic<std::size_t> entries_written = 0, bytes_written = 0;
  const auto range_entries = [&]() -> std::size_t {
    const std::size_t written = entries_written.load(std::memory_order_relaxed);
    if (written == 0) return kFirstRangeEntries;
    const double bytes = double(std::max<std::size_t>(bytes_written.load(std::memory_order_relaxed), 1));
    return static_cast<std::size_t>(std::clamp(kRangeBytes * double(written) / bytes, 1.0, double(kMostRangeEntries)));
  };
  const auto next_range = [&](tbb::flow_control& control) {
    if (next == entries.size()) {
      control.stop();
      return Range{};
    }
    const std::size_t first = next++;
    if (holds_long_list(entries[first])) return Range{first, next, true, nullptr};
    const std::size_t most = std::min(entries.size(), first + range_entries());
    while (next < most && !holds_long_list(entries[next])) ++next;
    return Range{first, next, false, nullptr};
  };
  const auto write = [&](Range range) {
    if (range.here) return range;
    range.text = std::make_shared<RangeText>(writer.write_range(range.first, range.last));
    entries_written.fetch_add(range.last - range.first, std::memory_order_relaxed);
    bytes_written.fetch_add(range.text->text.size(), std::memory_order_relaxed);
    return range;
  };
  const auto hand_over = [&](const Range& range) {
    if (range.here) writer.write_here(range.first);
    else writer.take(*range.text);
  };
  HandOff hand_off;
  const int writers = std::min(pool_threads(), kMostWriters);
  tbb::task_arena(writers).execute([&] {
    tbb::parallel_pipeline(kRangesInFlightPerThread * static_cast<std::size_t>(writers),
                           tbb::make_filter<void, Range>(tbb::filter_mode::serial_in_order, hand_off(next_range)) &
                               tbb::make_filter<Range, Range>(tbb::filter_mode::parallel, hand_off(write)) &
                               tbb::make_filter<Range, void>(tbb::filter_mode::serial_in_order, hand_off(hand_over)));
  });
  hand_off.taken();
}

}  // namespace tavro::svg
