/*
 * Splits XML text into events, one for each call of next(). That method returns character data
 * itself and hands whatever starts with '<' to read_markup, which skips it, answers an end tag, or
 * passes the body of a start tag to read_tag. They share the position, the stack of open tag
 * names, and finished_, which is set at the end of the text or by fail() and from then on is all
 * that next() returns. Names, text and attribute values are views, so the input must outlive the
 * events. xml_unescape is a separate step for callers that want such raw text decoded.
 */
#include "core/support/xml_pull_reader.hpp"

#include <charconv>
#include <unordered_set>

#include "core/support/utf.hpp"

namespace tavro {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool starts_with(std::string_view text, std::size_t pos, std::string_view prefix) {
  return text.substr(pos, prefix.size()) == prefix;
}

// Up to this many attributes a repeat is found by a scan; past it, by a hash set of the names.
constexpr std::size_t kScannedAttributes = 16;

// The attributes of a tag body after its name, up to the first malformed or repeated one.
std::vector<XmlAttribute> read_attributes(std::string_view body) {
  std::vector<XmlAttribute> attributes;
  std::unordered_set<std::string_view> names;
  const auto repeated = [&](std::string_view name) {
    if (attributes.size() < kScannedAttributes) {
      for (const auto& seen : attributes) {
        if (seen.name == name) return true;
      }
      return false;
    }
    // The set is filled once, when the seventeenth attribute is checked. From then on each check
    // inserts the new name itself, which keeps the set in step with the list.
    if (names.empty()) {
      for (const auto& seen : attributes) names.insert(seen.name);
    }
    return !names.insert(name).second;
  };
  std::size_t i = 0;
  while (true) {
    while (i < body.size() && is_xml_space(body[i])) ++i;
    if (i >= body.size()) return attributes;
    const std::size_t name_start = i;
    while (i < body.size() && !is_xml_space(body[i]) && body[i] != '=') ++i;
    const std::string_view name = body.substr(name_start, i - name_start);
    while (i < body.size() && is_xml_space(body[i])) ++i;
    // A name without '=' ends the reading, but the attributes before it are kept; the caller gets
    // no sign that the list was cut short.
    if (name.empty() || i >= body.size() || body[i] != '=') return attributes;
    ++i;
    while (i < body.size() && is_xml_space(body[i])) ++i;
    if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) return attributes;
    const char quote = body[i++];
    const std::size_t close = body.find(quote, i);
    if (close == std::string_view::npos) return attributes;
    if (repeated(name)) return attributes;
    attributes.push_back({name, body.substr(i, close - i)});
    i = close + 1;
    // White space must follow a value: in a="1"b="2" the first attribute is kept and the second is
    // not read.
    if (i < body.size() && !is_xml_space(body[i])) return attributes;
  }
}

// The '>' that ends the tag opened at start, skipping quoted attribute values.
std::size_t find_tag_end(std::string_view text, std::size_t start) {
  // Holds the quote character that is open, or 0 outside a value. In <a b="x>y"> the first '>' is
  // passed over, and a quote of the other kind inside a value does not close it.
  char quote = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The '>' that ends a document type declaration, over its internal subset.
std::size_t find_doctype_end(std::string_view text, std::size_t start) {
  // Counts open brackets, so that in <!DOCTYPE a [<!ELEMENT a ANY>]> the '>' of the inner
  // declaration, at depth 1, does not end the outer one.
  int depth = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] == '[') ++depth;
    else if (text[i] == ']' && depth > 0) --depth;
    else if (text[i] == '>' && depth == 0) return i;
  }
  return std::string_view::npos;
}

// body is what stands between "&#" and ';': "65" and "x41" both give 'A'. Only a small x marks
// hexadecimal.
std::optional<char32_t> character_reference(std::string_view body) {
  unsigned value = 0;
  const char* first = body.data();
  const char* last = body.data() + body.size();
  int base = 10;
  if (!body.empty() && body[0] == 'x') {
    base = 16;
    ++first;
  }
  // No digits at all, as in "&#;" or "&#x;".
  if (first == last) return std::nullopt;
  const auto [end, ec] = std::from_chars(first, last, value, base);
  // A number too large for unsigned sets ec; a trailing non-digit, as in "12z", leaves end short
  // of last.
  if (ec != std::errc() || end != last) return std::nullopt;
  // The characters XML 1.0 allows: this keeps out zero, most other controls, surrogates, U+FFFE
  // and U+FFFF.
  const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                       (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
  if (!allowed) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

XmlPullReader::XmlPullReader(std::string_view text) : text_(text) {
  if (text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

XmlEvent XmlPullReader::fail(std::string text) {
  XmlEvent event;
  event.kind = XmlEventKind::Error;
  event.error = std::move(text);
  // Kept as well as returned, so that later calls repeat this error instead of reading on from the
  // point of failure.
  finished_ = event;
  return event;
}

XmlEvent XmlPullReader::next() {
  // Goes round again only after markup that was skipped; an event of any kind leaves the loop at
  // once.
  while (!finished_) {
    if (pos_ >= text_.size()) {
      finished_ = XmlEvent{};
      break;
    }
    if (text_[pos_] != '<') {
      // find answers npos, the largest size, when no '<' is left, and min turns that into the end
      // of the text.
      const std::size_t end = std::min(text_.find('<', pos_), text_.size());
      XmlEvent event;
      event.kind = XmlEventKind::Text;
      event.text = text_.substr(pos_, end - pos_);
      pos_ = end;
      return event;
    }
    if (auto event = read_markup()) return std::move(*event);
  }
  return *finished_;
}

std::optional<XmlEvent> XmlPullReader::read_markup() {
  const auto skip_past = [&](std::string_view close, const char* what) -> std::optional<XmlEvent> {
    const std::size_t end = text_.find(close, pos_);
    if (end == std::string_view::npos) return fail(std::string("unclosed ") + what);
    pos_ = end + close.size();
    return std::nullopt;
  };
  if (starts_with(text_, pos_, "<!--")) {
    // Steps over the opening first, so that its own dashes cannot serve as part of the closing
    // "-->".
    pos_ += 4;
    return skip_past("-->", "comment");
  }
  if (starts_with(text_, pos_, "<![CDATA[")) return skip_past("]]>", "CDATA section");
  if (starts_with(text_, pos_, "<?")) return skip_past("?>", "processing instruction");
  if (starts_with(text_, pos_, "<!DOCTYPE")) {
    const std::size_t end = find_doctype_end(text_, pos_ + 9);
    if (end == std::string_view::npos) return fail("unclosed document type declaration");
    pos_ = end + 1;
    return std::nullopt;
  }
  // Has to come after the comment, CDATA and DOCTYPE tests, since those openings start with "<!"
  // too.
  if (starts_with(text_, pos_, "<!")) return fail("unknown markup declaration");
  if (starts_with(text_, pos_, "</")) {
    const std::size_t end = text_.find('>', pos_);
    if (end == std::string_view::npos) return fail("unclosed end tag");
    // White space is allowed before the '>' but not after the "</": "</a >" closes a, while "</
    // a>" keeps its space in the name and does not match.
    std::string_view name = text_.substr(pos_ + 2, end - pos_ - 2);
    while (!name.empty() && is_xml_space(name.back())) name.remove_suffix(1);
    if (open_.empty()) return fail("end tag without a start tag: " + std::string(name));
    if (open_.back() != name) {
      return fail("end tag " + std::string(name) + " does not match " + std::string(open_.back()));
    }
    open_.pop_back();
    pos_ = end + 1;
    XmlEvent event;
    event.kind = XmlEventKind::End;
    event.name = name;
    return event;
  }
  const std::size_t end = find_tag_end(text_, pos_ + 1);
  if (end == std::string_view::npos) return fail("unclosed start tag");
  const std::string_view body = text_.substr(pos_ + 1, end - pos_ - 1);
  // Moved on before the body is read; read_tag works on the body alone and leaves the position as
  // it is.
  pos_ = end + 1;
  return read_tag(body);
}

XmlEvent XmlPullReader::read_tag(std::string_view body) {
  XmlEvent event;
  event.kind = XmlEventKind::Start;
  // The slash goes before the name is read, or <a/> would be named "a/".
  if (body.ends_with('/')) {
    event.kind = XmlEventKind::Empty;
    body.remove_suffix(1);
  }
  std::size_t name_end = 0;
  while (name_end < body.size() && !is_xml_space(body[name_end])) ++name_end;
  event.name = body.substr(0, name_end);
  if (event.name.empty()) return fail("tag without a name");
  event.attributes = read_attributes(body.substr(name_end));
  // An Empty tag is not pushed, because no end tag will come to pop it.
  if (event.kind == XmlEventKind::Start) open_.push_back(event.name);
  return event;
}

std::string_view xml_local_name(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string> xml_unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    const std::size_t semi = raw.find(';', amp + 1);
    // A bare '&' fails the whole text, not just the part after it: the caller gets either
    // everything decoded or nothing.
    if (semi == std::string_view::npos) return std::nullopt;
    const std::string_view entity = raw.substr(amp + 1, semi - amp - 1);
    if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "amp") out += '&';
    else if (entity == "apos") out += '\'';
    else if (entity == "quot") out += '"';
    else if (entity.starts_with('#')) {
      const auto code_point = character_reference(entity.substr(1));
      if (!code_point) return std::nullopt;
      append_utf8(out, *code_point);
    } else {
      return std::nullopt;
    }
    // Goes on behind the ';' in the raw text, so decoded output is not decoded again: "&amp;lt;"
    // becomes "&lt;", not '<'.
    i = semi + 1;
  }
  return out;
}

}  // namespace tavro
