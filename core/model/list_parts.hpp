#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "core/model/page_walk.hpp"

namespace tavro {

// A range of a long list drawn apart, onto a device of its own, to be joined in walk order.
class ListPart {
 public:
  virtual ~ListPart() = default;
  virtual Device& device() = 0;
  // What the part has made, in bytes: it sizes the ranges that follow.
  virtual std::size_t size() const = 0;
  // False when the range holds what only a walk in turn may draw: it is then walked again in its turn.
  virtual bool whole() const { return true; }
};

// Makes the part of a range; in_turn when it is made where it is joined, after every part before it
// is joined, so that it may use what the walk in order shares.
using MakeListPart = std::function<std::unique_ptr<ListPart>(bool in_turn)>;

// Walks a long list in ranges on the data-parallel pool, each onto a part that make gives, and hands
// the parts to join one at a time in walk order, on the calling thread. False, walking nothing, for a
// list too short to gain from the pool or when the pool may use one thread only.
bool walk_in_parts(const ListRanges& list, const MakeListPart& make, const std::function<void(ListPart&)>& join);

}  // namespace tavro
