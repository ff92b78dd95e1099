#include "core/dwfx/xaml_root_pieces.hpp"

#include "core/dwfx/xaml_document.hpp"
#include "core/support/xml_name.hpp"

namespace tavro::dwfx {
namespace {

constexpr std::string_view kNameEnd = " \t\r\n/>";

// Just past the end of the markup closed by close, searched from from; npos when it is never closed.
std::size_t past(std::string_view text, std::size_t from, std::string_view close) {
  const std::size_t end = text.find(close, from);
  return end == std::string_view::npos ? end : end + close.size();
}

std::string_view tag_name(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at + 1);
  return rest.substr(0, rest.find_first_of(kNameEnd));
}

}  // namespace

std::optional<RootPieces> cut_root_content(std::string_view text, std::size_t piece_bytes) {
  const std::size_t content = root_start_tag_end(text);
  if (content == std::string_view::npos || text[content - 2] == '/') return std::nullopt;
  const auto root = parse_root_start_tag(text.substr(0, content));
  if (!root) return std::nullopt;
  RootPieces result;
  result.start_tag = text.substr(0, content);
  result.end_tag = "</" + std::string(root->document_element().name()) + ">";

  std::size_t piece_start = content, depth = 0, at = content;
  const auto child_ended = [&] {
    if (at - piece_start < piece_bytes) return;
    result.pieces.push_back(text.substr(piece_start, at - piece_start));
    piece_start = at;
  };
  while (true) {
    at = text.find('<', at);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view markup = text.substr(at);
    if (markup.starts_with("<!--")) {
      at = past(text, at + 4, "-->");
    } else if (markup.starts_with("<![CDATA[")) {
      at = past(text, at + 9, "]]>");
    } else if (markup.starts_with("<?")) {
      at = past(text, at + 2, "?>");
    } else if (markup.starts_with("<!")) {
      return std::nullopt;
    } else if (markup.starts_with("</")) {
      if (depth == 0) {
        result.pieces.push_back(text.substr(piece_start));
        return result;
      }
      at = past(text, at, ">");
      if (at != std::string_view::npos && --depth == 0) child_ended();
    } else {
      const bool child = depth == 0;
      if (child) {
        ++result.element_count;
        if (!result.pieces.empty() && xml_local_name(tag_name(text, at)) == "FixedPage.Resources") return std::nullopt;
      }
      at = tag_end(text, at);
      if (at == std::string_view::npos) return std::nullopt;
      if (text[at - 2] != '/') ++depth;
      else if (child) child_ended();
    }
    if (at == std::string_view::npos) return std::nullopt;
  }
}

}  // namespace tavro::dwfx
