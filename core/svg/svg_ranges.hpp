#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/model/page_walk.hpp"
#include "core/svg/svg_content.hpp"

namespace tavro::svg {

// The text of a range of a list's entries, written apart; stepped when it is already what the
// caller's step made of it.
struct RangeText {
  std::string text;
  SvgContent written;
  bool stepped = false;
};

// How a long list is written in ranges: write_range writes entries [first, last) apart, on any thread;
// write_here writes the one entry at `at` where the list is (an entry that holds a long list itself,
// which is written in ranges in turn); take receives each range's text, in order, where the list is.
struct RangeWriter {
  std::function<RangeText(std::size_t first, std::size_t last)> write_range;
  std::function<void(std::size_t at)> write_here;
  std::function<void(RangeText&)> take;
};

// Whether writing the list in ranges gains: it is long and the pool has more than one thread.
bool worth_ranges(const ListRanges& list);
// Writes the list in ranges on the data-parallel pool, a few at a time.
void write_in_ranges(const ListRanges& list, const RangeWriter& writer);

}  // namespace tavro::svg
