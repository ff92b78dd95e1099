#pragma once

// Which fixed page a PageContent reference names. The tests run in falling order of certainty and the
// strongest test any page passes decides, so that "12.fpage" never stands for "2.fpage" while a part of
// that exact name exists; the loose containment and plain-suffix tests of older packages come last.
// Every test is answered from indexes built once, so matching n pages against n references costs
// about n lookups, not n × n comparisons.

#include <compare>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dwfx/package_pages.hpp"

namespace tavro::dwfx {

// Positions 0..n-1 holding numbers, each replaceable; the smallest over a range in log n steps.
class MinTree {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  explicit MinTree(std::size_t size = 0);
  void set(std::size_t position, std::size_t value);
  // The smallest value in [begin, end); kNone for an empty range.
  std::size_t min(std::size_t begin, std::size_t end) const;

 private:
  std::size_t size_;
  std::vector<std::size_t> nodes_;
};

// Strings sorted by their reversed bytes, so that those ending with a given text lie side by side.
class SuffixSorted {
 public:
  // ids[k] is the id of texts[k]; the views must outlive the index.
  SuffixSorted(const std::vector<std::string_view>& texts, const std::vector<std::size_t>& ids);
  std::size_t size() const { return order_.size(); }
  // The id at sorted position k.
  std::size_t id_at(std::size_t k) const { return order_[k].second; }
  // The sorted positions [begin, end) of the texts that end with suffix.
  std::pair<std::size_t, std::size_t> ending_with(std::string_view suffix) const;

 private:
  std::vector<std::pair<std::string, std::size_t>> order_;  // reversed text, id
};

// Ids under text keys, kept as one vector sorted by the key's hash, the key and then the id once every
// id is added, so that many thousands of keys cost no allocation each. The keys' texts must outlive
// the index.
class KeyedIds {
 public:
  void add(std::string_view key, std::size_t id) { entries_.push_back({std::hash<std::string_view>{}(key), key, id}); }
  // Sorts what was added; call once, before the lookups.
  void sort();
  std::size_t size() const { return entries_.size(); }
  // The positions [begin, end) of the ids under key, smallest id first.
  std::pair<std::size_t, std::size_t> group(std::string_view key) const;
  std::size_t id_at(std::size_t position) const { return entries_[position].id; }
  // The smallest id under key; MinTree::kNone when there is none.
  std::size_t first(std::string_view key) const;

 private:
  struct Entry {
    std::size_t hash;
    std::string_view key;
    std::size_t id;
    auto operator<=>(const Entry&) const = default;
  };
  std::vector<Entry> entries_;
};

// The fixed pages in sheet order: first the ones the references name, in reference order, then the rest
// in archive order.
std::vector<std::size_t> order_pages(const PackageParts& parts, const std::vector<PageContentRef>& refs);

// The reference that describes a page part (its size), by the tests above.
class PageRefIndex {
 public:
  // refs must outlive the index, which refers to their texts.
  explicit PageRefIndex(const std::vector<PageContentRef>& refs);
  PageRefIndex(const PageRefIndex&) = delete;
  PageRefIndex& operator=(const PageRefIndex&) = delete;
  const PageContentRef* reference_for_page(std::string_view page) const;

 private:
  const std::vector<PageContentRef>& refs_;
  std::vector<std::string> normalized_;
  std::vector<std::string> keys_;
  std::vector<std::string> file_and_parent_;
  KeyedIds by_normalized_, by_normalized_suffix_, by_key_, by_file_and_parent_, by_source_;
  std::vector<std::size_t> source_lengths_;
  SuffixSorted sources_by_suffix_;
  MinTree first_ref_in_range_;
};

}  // namespace tavro::dwfx
