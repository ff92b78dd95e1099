#include "core/model/content_count.hpp"

#include <type_traits>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include "core/support/tbb_hand_off.hpp"

namespace tavro {
namespace {

// Primitives of a list counted together on one thread: longer lists are counted in parts on the
// data-parallel pool, so a sheet of millions of primitives does not keep its output waiting.
constexpr std::size_t kCountedTogether = 16384;

void add_count(const Primitive& primitive, ContentCount& count) {
  std::visit(
      [&](const auto& p) {
        using Kind = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<Kind, Group> || std::is_same_v<Kind, ClipGroup>) {
          const ContentCount inner = content_count(p.children);
          count.leaves += inner.leaves;
          count.points += inner.points;
        } else {
          ++count.leaves;
          if constexpr (std::is_same_v<Kind, Polyline> || std::is_same_v<Kind, Polygon>) count.points += p.points.size();
          else if constexpr (std::is_same_v<Kind, Path>) count.points += p.commands.size();
          else if constexpr (std::is_same_v<Kind, Line>) count.points += 2;
        }
      },
      primitive.base());
}

ContentCount count_range(const std::vector<Primitive>& list, std::size_t begin, std::size_t end, ContentCount count) {
  for (std::size_t i = begin; i != end; ++i) add_count(list[i], count);
  return count;
}

}  // namespace

// Isolated: while it waits for its parts, the thread takes no other task of the pool, which could be
// one waiting for this very count (a geomBin part being joined waits for the count to size its buffer).
ContentCount content_count(const std::vector<Primitive>& list) {
  if (list.size() <= kCountedTogether) return count_range(list, 0, list.size(), {});
  HandOff hand_off;
  const ContentCount total = tbb::this_task_arena::isolate([&] {
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, list.size(), kCountedTogether), ContentCount{},
        hand_off([&](const tbb::blocked_range<std::size_t>& range, ContentCount count) {
          return count_range(list, range.begin(), range.end(), count);
        }),
        hand_off([](ContentCount a, const ContentCount& b) {
          return ContentCount{a.leaves + b.leaves, a.points + b.points};
        }));
  });
  hand_off.taken();
  return total;
}

}  // namespace tavro
