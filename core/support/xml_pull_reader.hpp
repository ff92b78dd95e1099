#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// An attribute as written: its name with any prefix, its value the raw text between the quotes.
struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

enum class XmlEventKind { Start, Empty, End, Text, Eof, Error };

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::Eof;
  std::string_view name;  // Start, Empty, End: the tag name as written
  std::string_view text;  // Text: raw, not trimmed, entities not decoded
  // Start, Empty: the attributes before the first malformed or repeated one.
  std::vector<XmlAttribute> attributes;
  std::string error;  // Error
};

// A forward-only XML tokenizer over text held by the caller. An empty-element tag is one Empty event
// with no End after it; an end tag must match the open start tag by name. Comments, CDATA sections,
// processing instructions and document type declarations are skipped. After Eof or Error, next()
// keeps answering the same kind.
class XmlPullReader {
 public:
  explicit XmlPullReader(std::string_view text);  // a UTF-8 byte-order mark at the start is skipped
  XmlEvent next();

 private:
  XmlEvent fail(std::string text);
  std::optional<XmlEvent> read_markup();  // nothing for markup that is skipped
  XmlEvent read_tag(std::string_view body);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> open_;
  std::optional<XmlEvent> finished_;
};

// The part of a tag name after the last ':' (the whole name when it has none).
std::string_view xml_local_name(std::string_view name);

// Raw character data with the five predefined entities and decimal or hexadecimal character references
// decoded; nothing for an undefined entity, a bad reference or an '&' without ';'.
std::optional<std::string> xml_unescape(std::string_view raw);

}  // namespace tavro
