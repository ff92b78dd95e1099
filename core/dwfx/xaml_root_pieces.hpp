#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::dwfx {

// The content of a page's root element cut between its children into pieces of about a given size,
// so that the page can be parsed and read one piece at a time and reading can stop before the rest.
// Each piece parses as a document of its own when put between the root's start tag and end tag.
struct RootPieces {
  std::string_view start_tag;  // the text's prolog and the root's start tag, as written
  std::string end_tag;         // the end tag that closes a piece other than the last
  // In text order; the last one runs to the end of the text, the root's own end tag included.
  std::vector<std::string_view> pieces;
  std::size_t element_count = 0;  // element children of the root
};

// Nothing when the text cannot be cut so: no root start tag in its first bytes (root_start_tag_end),
// an empty root element, markup left open at the end, or a FixedPage.Resources child past the first
// piece (its brushes are seen by every element of the page). The whole text is then parsed at once,
// which also tells how a text that is not well-formed fails.
std::optional<RootPieces> cut_root_content(std::string_view text, std::size_t piece_bytes);

}  // namespace tavro::dwfx
