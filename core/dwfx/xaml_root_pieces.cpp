/*
 * Cuts the content of a root element into pieces at the ends of its direct children, by scanning
 * for markup rather than parsing it. root_tags finds where the content starts and builds the
 * closing tag; RootContentCutter then walks from one '<' to the next, tracking depth between
 * calls. cut_root_content drives the cutter over a complete text, dropping each piece's bytes
 * before asking for the next.
 */
#include "core/dwfx/xaml_root_pieces.hpp"

#include "core/dwfx/xaml_document.hpp"
#include "core/support/xml_name.hpp"

namespace tavro::dwfx {
namespace {

bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }
// Enough of a markup's first bytes to tell a comment, CDATA section, instruction or tag apart.
constexpr std::size_t kLongestOpening = std::string_view("<![CDATA[").size();

// Just past the end of the markup closed by close, searched from from; npos when it is never closed.
std::size_t past(std::string_view text, std::size_t from, std::string_view close) {
  const std::size_t end = text.find(close, from);
  return end == std::string_view::npos ? end : end + close.size();
}

std::string_view tag_name(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at + 1);
  std::size_t length = 0;
  while (length < rest.size() && !ends_name(rest[length])) ++length;
  return rest.substr(0, length);
}

}  // namespace

std::optional<RootTags> root_tags(std::string_view head) {
  const std::size_t content = root_start_tag_end(head);
  // The start tag's '>' is at content - 1, so a '/' just before it marks an empty root: "<a/>" has
  // content 4 and the slash at 2.
  if (content == std::string_view::npos || head[content - 2] == '/') return std::nullopt;
  const auto root = parse_root_start_tag(head.substr(0, content));
  if (!root) return std::nullopt;
  return RootTags{content, "</" + std::string(root->document_element().name()) + ">"};
}

RootContentCutter::Cut RootContentCutter::next(std::string_view text, bool complete) {
  // Stops at markup that is still open. The counters are untouched for it so far, so a later call
  // can scan it again from its '<' once more text is there.
  const auto open_at = [&](std::size_t at) {
    at_ = at;
    return Cut{complete ? Step::CannotCut : Step::NeedsMore};
  };
  while (true) {
    const std::size_t at = text.find('<', at_);
    if (at == std::string_view::npos) return open_at(text.size());
    const std::string_view markup = text.substr(at);
    // With too few bytes, the beginning of a CDATA section such as "<![CD" would be taken for a
    // declaration and end the cutting.
    if (!complete && markup.size() < kLongestOpening) return open_at(at);
    std::size_t end = std::string_view::npos;
    bool child_ended = false;
    // Most markup is a tag, told from the others by its second character.
    const bool other_markup = markup.size() > 1 && (markup[1] == '!' || markup[1] == '?' || markup[1] == '/');
    if (!other_markup) {
      end = tag_end(text, at);
      if (end == std::string_view::npos) return open_at(at);
      const bool child = depth_ == 0;
      if (child) {
        ++element_count_;
        if (pieces_ > 0 && xml_local_name(tag_name(text, at)) == "FixedPage.Resources") return Cut{Step::CannotCut};
      }
      if (text[end - 2] != '/') ++depth_;
      else child_ended = child;
    } else if (markup.starts_with("<!--")) {
      // The search starts past the opening, so that the dashes of "<!-->" are not taken for its
      // end.
      end = past(text, at + 4, "-->");
    } else if (markup.starts_with("<![CDATA[")) {
      end = past(text, at + 9, "]]>");
    } else if (markup.starts_with("<?")) {
      end = past(text, at + 2, "?>");
    } else if (markup.starts_with("<!")) {
      return Cut{Step::CannotCut};
    } else if (markup.starts_with("</")) {
      if (depth_ == 0) {
        at_ = at;
        return Cut{Step::RootEnded};
      }
      end = past(text, at, ">");
      if (end != std::string_view::npos) child_ended = --depth_ == 0;
    }
    if (end == std::string_view::npos) return open_at(at);
    at_ = end;
    // Only the end of a direct child may cut. With piece_bytes 10 and children ending at 6 and 14,
    // the piece is 14 bytes long.
    if (child_ended && at_ >= piece_bytes_) {
      ++pieces_;
      at_ = 0;
      return Cut{Step::Piece, end};
    }
  }
}

// The start tag and the pieces are views into text, which must outlive the result.
std::optional<RootPieces> cut_root_content(std::string_view text, std::size_t piece_bytes) {
  auto tags = root_tags(text);
  if (!tags) return std::nullopt;
  RootPieces result;
  result.start_tag = text.substr(0, tags->content);
  result.end_tag = std::move(tags->end_tag);
  RootContentCutter cutter(piece_bytes);
  std::string_view rest = text.substr(tags->content);
  while (true) {
    const auto cut = cutter.next(rest, true);
    if (cut.step == RootContentCutter::Step::Piece) {
      result.pieces.push_back(rest.substr(0, cut.length));
      rest.remove_prefix(cut.length);
    } else if (cut.step == RootContentCutter::Step::RootEnded) {
      // Taken from the start of the unfinished piece, not from where the scan stopped; it may hold
      // no child at all, just the root's end tag.
      result.pieces.push_back(rest);
      result.element_count = cutter.element_count();
      return result;
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace tavro::dwfx
