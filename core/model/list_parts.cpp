#include "core/model/list_parts.hpp"

#include <algorithm>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "core/support/pool_threads.hpp"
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
// Ranges walked in one round, per thread of the pool.
constexpr std::size_t kRangesPerThread = 4;

struct Range {
  std::size_t first = 0, last = 0;
  std::unique_ptr<ListPart> part;
};

}  // namespace

// In rounds of a few ranges per thread: the ranges of a round are walked on the pool, then joined here,
// on the walking thread, which so may hand on what it has (a task of its own may be waited for there).
bool walk_in_parts(const ListRanges& list, const MakeListPart& make, const std::function<void(ListPart&)>& join) {
  const std::size_t entries = list.entries().size();
  const int threads = pool_threads();
  if (entries < kLeastEntries || threads < 2) return false;
  std::size_t entries_made = 0, bytes_made = 0;
  // An entry counts one byte at least: hidden ones make nothing, yet take their turn.
  const auto range_entries = [&]() -> std::size_t {
    if (entries_made == 0) return kFirstRangeEntries;
    const double bytes = double(std::max(entries_made, bytes_made));
    return static_cast<std::size_t>(std::clamp(kPartBytes * double(entries_made) / bytes, 1.0, double(kMostRangeEntries)));
  };
  std::vector<Range> round;
  for (std::size_t next = 0; next < entries;) {
    round.clear();
    const std::size_t step = range_entries();
    for (std::size_t k = 0; k < kRangesPerThread * static_cast<std::size_t>(threads) && next < entries; ++k) {
      const std::size_t last = std::min(entries, next + step);
      round.push_back({next, last, nullptr});
      next = last;
    }
    HandOff hand_off;
    // Isolated: waiting for the round, this thread takes none of the tasks it left running (a
    // compression of what it handed on), which would hold the round up.
    tbb::this_task_arena::isolate([&] {
      tbb::parallel_for(std::size_t{0}, round.size(), hand_off([&](std::size_t k) {
                          Range& range = round[k];
                          range.part = make(false);
                          list.walk(range.first, range.last, range.part->device());
                        }));
    });
    hand_off.taken();
    for (Range& range : round) {
      entries_made += range.last - range.first;
      bytes_made += range.part->size();
      if (!range.part->whole()) {
        range.part = make(true);
        list.walk(range.first, range.last, range.part->device());
      }
      join(*range.part);
      range.part.reset();
    }
  }
  return true;
}

}  // namespace tavro
