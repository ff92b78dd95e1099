/*
 * Pairs fixed pages with PageContent references by name, in both directions. order_pages lets each
 * reference in turn claim one page not yet claimed, while PageRefIndex looks up the reference for
 * a page and uses none up. Both try an equal normalized name first and go on to a weaker test only
 * when the stronger ones found nothing; among the hits of one step the smallest index wins.
 * KeyedIds and SuffixSorted answer the tests by binary search, and MinTree picks the smallest id
 * from a range of suffix matches.
 */
#include "core/dwfx/package_page_matching.hpp"

#include <algorithm>

#include "core/dwfx/package_names.hpp"

namespace tavro::dwfx {
namespace {

constexpr std::size_t kNone = MinTree::kNone;

// The form two references to one part share: without "../" and without leading '/'.
std::string normalized(std::string_view name) {
  std::string out = strip_parent_refs(name);
  // Slashes go after the "../" parts, whose removal may bring one to the front: "..//a" becomes
  // "/a" and then "a". A name of slashes alone becomes empty.
  out.erase(0, std::min(out.find_first_not_of('/'), out.size()));
  return out;
}

// The name and every tail of it that starts after a '/', longest first; empty tails left out.
template <typename Visit>
void for_each_segment_suffix(std::string_view name, Visit visit) {
  // "a/b/2.fpage" gives itself, "b/2.fpage" and "2.fpage", all of them views into name.
  if (!name.empty()) visit(name);
  for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
    if (slash + 1 < name.size()) visit(name.substr(slash + 1));
  }
}

std::vector<std::size_t> distinct_lengths(const std::vector<std::string_view>& texts) {
  std::vector<std::size_t> lengths;
  for (const std::string_view text : texts) lengths.push_back(text.size());
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

// Candidates grouped by a key, each group in archive order, handing out its first candidate not yet taken.
class CandidateGroups {
 public:
  void add(std::string_view key, std::size_t candidate) { ids_.add(key, candidate); }
  void sort() {
    ids_.sort();
    skipped_.assign(ids_.size(), 0);
  }

  std::size_t first_remaining(std::string_view key, const std::vector<bool>& taken) {
    const auto [begin, end] = ids_.group(key);
    // For a missing key begin may equal the size of skipped_, so this return must come before the
    // indexing below.
    if (begin == end) return kNone;
    // Candidates are never given back, so the count only grows and no call walks over the same
    // taken ones again: with 2, 5 and 9 in the group and 2 and 5 taken, it stands at 2 and 9 is
    // returned.
    std::size_t& skipped = skipped_[begin];  // the group's leading candidates already taken
    while (begin + skipped < end && taken[ids_.id_at(begin + skipped)]) ++skipped;
    return begin + skipped < end ? ids_.id_at(begin + skipped) : kNone;
  }

 private:
  KeyedIds ids_;
  std::vector<std::size_t> skipped_;  // by the position where a group begins
};

// The fixed-page candidates of one package with an index per test.
class CandidateMatcher {
 public:
  CandidateMatcher(const PackageParts& parts, const std::vector<std::size_t>& candidates)
      : taken_(candidates.size(), false), names_(names_of(parts, candidates)),
        by_suffix_(names_, identity(candidates.size())), remaining_by_suffix_(candidates.size()) {
    // All normalized names are in place before the indexes below take views of them; a string
    // added later could move the others and leave the views dangling.
    normalized_.reserve(names_.size());
    for (const std::string_view name : names_) normalized_.push_back(normalized(name));
    std::vector<std::string_view> files;
    for (std::size_t c = 0; c < names_.size(); ++c) {
      by_normalized_.add(normalized_[c], c);
      for_each_segment_suffix(normalized_[c], [&](std::string_view tail) { by_normalized_tail_.add(tail, c); });
      files.push_back(file_name_of(names_[c]));
      if (!files.back().empty()) by_file_.add(files.back(), c);
    }
    by_normalized_.sort();
    by_normalized_tail_.sort();
    by_file_.sort();
    file_lengths_ = distinct_lengths(files);
    sorted_position_.resize(names_.size());
    // The tree finds the earliest candidate in a range of suffix positions; sorted_position_ is
    // the way back, to clear a candidate's position once it is taken.
    for (std::size_t k = 0; k < by_suffix_.size(); ++k) {
      sorted_position_[by_suffix_.id_at(k)] = k;
      remaining_by_suffix_.set(k, by_suffix_.id_at(k));
    }
  }

  // The candidate the reference takes, or kNone.
  std::size_t take(std::string_view source) {
    const std::string s = normalized(source);
    std::size_t hit = by_normalized_.first_remaining(s, taken_);
    if (hit == kNone) hit = boundary_suffix(s);
    if (hit == kNone) {
      const std::string_view file = file_name_of(source);
      if (!file.empty()) hit = by_file_.first_remaining(file, taken_);
    }
    if (hit == kNone) hit = loose(source);
    if (hit != kNone) {
      // Both records change together: the keyed groups read taken_, the plain-suffix test reads
      // the tree. Updating one alone would let a page be claimed twice.
      taken_[hit] = true;
      remaining_by_suffix_.set(sorted_position_[hit], kNone);
    }
    return hit;
  }

  bool taken(std::size_t candidate) const { return taken_[candidate]; }

 private:
  static std::vector<std::string_view> names_of(const PackageParts& parts, const std::vector<std::size_t>& candidates) {
    std::vector<std::string_view> names;
    names.reserve(candidates.size());
    for (const std::size_t index : candidates) names.push_back(parts.name(index));
    return names;
  }
  static std::vector<std::size_t> identity(std::size_t size) {
    std::vector<std::size_t> ids(size);
    for (std::size_t i = 0; i < size; ++i) ids[i] = i;
    return ids;
  }

  // One of the two normalized names ends with the other right after a '/' (or equals it).
  std::size_t boundary_suffix(const std::string& s) {
    if (s.empty()) return kNone;
    // The first lookup finds candidates longer than s, the loop those that are a tail of s, and
    // the earlier candidate wins. "2.fpage" finds "Pages/2.fpage" but not "Pages/12.fpage", whose
    // tails are cut only after a '/'.
    std::size_t hit = by_normalized_tail_.first_remaining(s, taken_);
    for_each_segment_suffix(s, [&](std::string_view tail) {
      hit = std::min(hit, by_normalized_.first_remaining(tail, taken_));
    });
    return hit;
  }

  // The name ends with the source, or its file name occurs anywhere inside the source.
  std::size_t loose(std::string_view source) {
    // No '/' is required here, so "2.fpage" also finds "12.fpage". Every name ends with an empty
    // source, which therefore takes the first candidate left.
    const auto [begin, end] = by_suffix_.ending_with(source);
    std::size_t hit = remaining_by_suffix_.min(begin, end);
    for (const std::size_t length : file_lengths_) {
      if (length == 0 || length > source.size()) continue;
      // Each stretch of the source as long as some file name is looked up, which spares a
      // comparison with each candidate. For the file name "2.fpage", of 7 bytes, the source
      // "x2.fpage_old" hits at 1.
      for (std::size_t at = 0; at + length <= source.size(); ++at) {
        hit = std::min(hit, by_file_.first_remaining(source.substr(at, length), taken_));
      }
    }
    return hit;
  }

  std::vector<bool> taken_;
  std::vector<std::string_view> names_;
  std::vector<std::string> normalized_;
  CandidateGroups by_normalized_, by_normalized_tail_, by_file_;
  std::vector<std::size_t> file_lengths_;
  SuffixSorted by_suffix_;
  MinTree remaining_by_suffix_;  // candidate at each sorted position, kNone once taken
  std::vector<std::size_t> sorted_position_;
};

}  // namespace

void KeyedIds::sort() {
  std::sort(entries_.begin(), entries_.end());
  entries_.erase(std::unique(entries_.begin(), entries_.end()), entries_.end());
}

std::pair<std::size_t, std::size_t> KeyedIds::group(std::string_view key) const {
  const std::size_t hash = std::hash<std::string_view>{}(key);
  // No id is kNone, so the group ends where an entry of that id would go.
  const auto begin = std::lower_bound(entries_.begin(), entries_.end(), Entry{hash, key, 0});
  const auto end = std::lower_bound(begin, entries_.end(), Entry{hash, key, kNone});
  return {static_cast<std::size_t>(begin - entries_.begin()), static_cast<std::size_t>(end - entries_.begin())};
}

std::size_t KeyedIds::first(std::string_view key) const {
  const auto [begin, end] = group(key);
  return begin < end ? entries_[begin].id : kNone;
}

// Leaves fill the upper half, position p at size + p, and node n holds the smaller of nodes 2n and
// 2n + 1; node 0 is unused. With size 3, the leaves are 3 to 5, node 2 covers 4 and 5, and node 1
// covers 2 and 3.
MinTree::MinTree(std::size_t size) : size_(size), nodes_(2 * size, kNone) {}

void MinTree::set(std::size_t position, std::size_t value) {
  std::size_t node = position + size_;
  nodes_[node] = value;
  for (node /= 2; node >= 1; node /= 2) nodes_[node] = std::min(nodes_[2 * node], nodes_[2 * node + 1]);
}

std::size_t MinTree::min(std::size_t begin, std::size_t end) const {
  std::size_t result = kNone;
  // An odd begin is a right child, whose parent would also cover a position before the range, so
  // it is taken alone; an odd end does the same for its left neighbour. With size 4, [1, 4) starts
  // as nodes 5 to 8, takes node 5, then node 3 for positions 2 and 3.
  for (begin += size_, end += size_; begin < end; begin /= 2, end /= 2) {
    if (begin & 1) result = std::min(result, nodes_[begin++]);
    if (end & 1) result = std::min(result, nodes_[--end]);
  }
  return result;
}

SuffixSorted::SuffixSorted(const std::vector<std::string_view>& texts, const std::vector<std::size_t>& ids) {
  order_.reserve(texts.size());
  // Reversing turns the suffix test into a prefix test: "2.fpage" is stored as "egapf.2" and
  // "12.fpage" as "egapf.21", so both fall into one run.
  for (std::size_t k = 0; k < texts.size(); ++k) order_.emplace_back(std::string(texts[k].rbegin(), texts[k].rend()), ids[k]);
  std::sort(order_.begin(), order_.end());
}

std::pair<std::size_t, std::size_t> SuffixSorted::ending_with(std::string_view suffix) const {
  const std::string reversed(suffix.rbegin(), suffix.rend());
  // The entries that start with the reversed suffix follow one another from the first not below it.
  const auto begin = std::lower_bound(order_.begin(), order_.end(), reversed,
                                      [](const auto& entry, const std::string& key) { return entry.first < key; });
  const auto end = std::partition_point(
      begin, order_.end(), [&](const auto& entry) { return std::string_view(entry.first).starts_with(reversed); });
  return {static_cast<std::size_t>(begin - order_.begin()), static_cast<std::size_t>(end - order_.begin())};
}

std::vector<std::size_t> order_pages(const PackageParts& parts, const std::vector<PageContentRef>& refs) {
  const std::vector<std::size_t> candidates = fixed_page_parts(parts);
  if (refs.empty()) return candidates;
  CandidateMatcher matcher(parts, candidates);
  std::vector<std::size_t> order;
  order.reserve(candidates.size());
  for (const PageContentRef& ref : refs) {
    if (order.size() == candidates.size()) break;
    // take answers with a position among the candidates, which is turned into the part's index
    // here. A reference that finds nothing left is passed over.
    if (const std::size_t hit = matcher.take(ref.source); hit != kNone) order.push_back(candidates[hit]);
  }
  for (std::size_t c = 0; c < candidates.size(); ++c)
    if (!matcher.taken(c)) order.push_back(candidates[c]);
  return order;
}

PageRefIndex::PageRefIndex(const std::vector<PageContentRef>& refs)
    : refs_(refs), sources_by_suffix_({}, {}), first_ref_in_range_(refs.size()) {
  normalized_.reserve(refs.size());
  keys_.reserve(refs.size());
  file_and_parent_.reserve(refs.size());
  std::vector<std::string_view> sources;
  std::vector<std::size_t> ids;
  for (std::size_t r = 0; r < refs.size(); ++r) {
    const std::string& source = refs[r].source;
    normalized_.push_back(normalized(source));
    keys_.push_back(page_part_key(source));
    const bool has_parent = !file_name_of(source).empty() && !folder_of(source).empty();
    // "Documents/1/Pages/2.fpage" gives "2.fpage/Pages"; an empty text marks a source without a
    // folder or file name and is not indexed.
    file_and_parent_.push_back(has_parent ? std::string(file_name_of(source)) + "/" +
                                                std::string(parent_folder_name_of(source))
                                          : std::string());
    sources.push_back(source);
    ids.push_back(r);
  }
  // A second loop, because the indexes keep views of the strings the first loop stored, and those
  // must no longer move.
  for (std::size_t r = 0; r < refs.size(); ++r) {
    by_normalized_.add(normalized_[r], r);
    for_each_segment_suffix(normalized_[r], [&](std::string_view tail) { by_normalized_suffix_.add(tail, r); });
    if (!keys_[r].empty()) by_key_.add(keys_[r], r);
    if (!file_and_parent_[r].empty()) by_file_and_parent_.add(file_and_parent_[r], r);
    by_source_.add(sources[r], r);
  }
  for (KeyedIds* index : {&by_normalized_, &by_normalized_suffix_, &by_key_, &by_file_and_parent_, &by_source_})
    index->sort();
  source_lengths_ = distinct_lengths(sources);
  sources_by_suffix_ = SuffixSorted(sources, ids);
  for (std::size_t k = 0; k < sources_by_suffix_.size(); ++k) first_ref_in_range_.set(k, sources_by_suffix_.id_at(k));
}

const PageContentRef* PageRefIndex::reference_for_page(std::string_view page) const {
  const std::string p = normalized(page);
  // Same normalized name.
  std::size_t hit = by_normalized_.first(p);
  // One normalized name ends with the other right after a '/'.
  if (hit == kNone && !p.empty()) {
    hit = by_normalized_suffix_.first(p);
    for_each_segment_suffix(p, [&](std::string_view tail) { hit = std::min(hit, by_normalized_.first(tail)); });
  }
  // Same sheet key, or same file name in folders of the same name.
  if (hit == kNone) {
    const std::string key = page_part_key(page);
    if (!key.empty()) hit = by_key_.first(key);
    if (!file_name_of(page).empty() && !folder_of(page).empty()) {
      const std::string file_and_parent =
          std::string(file_name_of(page)) + "/" + std::string(parent_folder_name_of(page));
      // Both tests of this step count alike, so the smaller reference index wins, not the sheet
      // key.
      hit = std::min(hit, by_file_and_parent_.first(file_and_parent));
    }
  }
  // One ends with the other, the page without "../".
  if (hit == kNone) {
    const std::string stripped = strip_parent_refs(page);
    for (const std::size_t length : source_lengths_) {
      if (length > stripped.size()) break;
      hit = std::min(hit, by_source_.first(std::string_view(stripped).substr(stripped.size() - length)));
    }
    const auto [begin, end] = sources_by_suffix_.ending_with(stripped);
    // The tree is needed because suffix order is not reference order: the first entry of the range
    // need not have the smallest index.
    hit = std::min(hit, first_ref_in_range_.min(begin, end));
  }
  return hit == kNone ? nullptr : &refs_[hit];
}

}  // namespace tavro::dwfx
