#include "core/model/list_parts.hpp"

#include <algorithm>
#include <atomic>

#include <tbb/global_control.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "core/support/tbb_hand_off.hpp"

namespace tavro {
namespace {

// Lists shorter than this are walked in one piece: the pool would cost more than it gains.
constexpr std::size_t kLeastEntries = 8192;
// Entries of the first ranges, before any part tells how much an entry makes.
constexpr std::size_t kFirstRangeEntries = 16;
constexpr std::size_t kMostRangeEntries = 4096;
// What a part makes, as far as the parts made so far tell.
constexpr double kPartBytes = 256 * 1024;
// Ranges being walked at once, per thread of the pool.
constexpr std::size_t kRangesInFlightPerThread = 2;

int pool_threads() {
  const auto allowed = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return std::min(tbb::this_task_arena::max_concurrency(), static_cast<int>(allowed));
}

struct Range {
  std::size_t first = 0, last = 0;
  std::unique_ptr<ListPart> part;
};
using RangePtr = std::shared_ptr<Range>;

}  // namespace

bool walk_in_parts(const ListRanges& list, const MakeListPart& make, const std::function<void(ListPart&)>& join) {
  const std::size_t entries = list.entries().size();
  const int threads = pool_threads();
  if (entries < kLeastEntries || threads < 2) return false;
  std::size_t next = 0;
  std::atomic<std::size_t> entries_made = 0, bytes_made = 0;
  // An entry counts one byte at least: hidden ones make nothing, yet take their turn.
  const auto range_entries = [&]() -> std::size_t {
    const std::size_t made = entries_made.load(std::memory_order_relaxed);
    if (made == 0) return kFirstRangeEntries;
    const std::size_t bytes = std::max(made, bytes_made.load(std::memory_order_relaxed));
    return static_cast<std::size_t>(std::clamp(kPartBytes * double(made) / double(bytes), 1.0, double(kMostRangeEntries)));
  };
  HandOff hand_off;
  tbb::parallel_pipeline(
      kRangesInFlightPerThread * static_cast<std::size_t>(threads),
      tbb::make_filter<void, RangePtr>(tbb::filter_mode::serial_in_order,
                                       hand_off([&](tbb::flow_control& control) -> RangePtr {
                                         if (next == entries) {
                                           control.stop();
                                           return nullptr;
                                         }
                                         const std::size_t last = std::min(entries, next + range_entries());
                                         auto range = std::make_shared<Range>(Range{next, last, nullptr});
                                         next = last;
                                         return range;
                                       })) &
          tbb::make_filter<RangePtr, RangePtr>(tbb::filter_mode::parallel, hand_off([&](const RangePtr& range) {
                                                 range->part = make(false);
                                                 list.walk(range->first, range->last, range->part->device());
                                                 entries_made.fetch_add(range->last - range->first, std::memory_order_relaxed);
                                                 bytes_made.fetch_add(range->part->size(), std::memory_order_relaxed);
                                                 return range;
                                               })) &
          tbb::make_filter<RangePtr, void>(tbb::filter_mode::serial_in_order, hand_off([&](const RangePtr& range) {
                                             if (!range->part->whole()) {
                                               range->part = make(true);
                                               list.walk(range->first, range->last, range->part->device());
                                             }
                                             join(*range->part);
                                             range->part.reset();
                                           })));
  hand_off.taken();
  return true;
}

}  // namespace tavro
