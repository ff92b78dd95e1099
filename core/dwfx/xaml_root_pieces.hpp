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

// Where the root's content begins in the first bytes of a part (just past its start tag) and the end
// tag that closes a piece; nothing when they hold no complete start tag or the root is empty.
struct RootTags {
  std::size_t content = 0;
  std::string end_tag;
};
std::optional<RootTags> root_tags(std::string_view head);

// Cuts the root's content as cut_root_content does, one piece at a time, from text that may still
// be arriving. Each call is given the content from the start of the piece being cut.
class RootContentCutter {
 public:
  enum class Step {
    Piece,       // a piece ends: the caller drops its bytes from the text before the next call
    RootEnded,   // the root's end tag is met: the last piece is the rest of the part
    NeedsMore,   // markup at scanned() runs past the text given, which is not yet complete
    CannotCut,   // as cut_root_content giving nothing
  };
  struct Cut {
    Step step;
    std::size_t length = 0;  // of a piece
  };

  explicit RootContentCutter(std::size_t piece_bytes) : piece_bytes_(piece_bytes) {}
  // Scans on from where the last call stopped; complete when text runs to the end of the part.
  Cut next(std::string_view text, bool complete);
  // How far into the current piece's text the scan has gone.
  std::size_t scanned() const { return at_; }
  std::size_t element_count() const { return element_count_; }

 private:
  std::size_t piece_bytes_;
  std::size_t at_ = 0, depth_ = 0, element_count_ = 0, pieces_ = 0;
};

}  // namespace tavro::dwfx
