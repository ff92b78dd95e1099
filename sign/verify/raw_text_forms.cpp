/*
 * Handles XML as plain text, without a parser, so that an element can be cut out exactly as
 * written and then respelled in a few alternative ways. Both extract functions run find_element,
 * which picks a start tag by local name and a test, and leaves finding the matching end to
 * element_end. candidate_serialisations combines insert_dsig_namespace and
 * expand_self_closing_tags. A tag is taken to end at the first ">" after its name, so the
 * functions rely on attribute values holding no literal ">".
 */
#include "sign/verify/raw_text_forms.hpp"

namespace tavro::sign {
namespace {

constexpr std::string_view kDsigDeclaration = " xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool is_terminator(char c) { return is_blank(c) || c == '/' || c == '>'; }
// Unlike a start tag, an end tag has no "/" after its name, so that character does not end the
// name here.
bool ends_close_name(char c) { return is_blank(c) || c == '>'; }

std::size_t find_terminator(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (is_terminator(text[i])) return i;
  return std::string_view::npos;
}

// "ds:Object" gives "Object"; a name without a prefix is returned whole.
std::string_view local_part(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The element's end from its start tag at open (name ending at name_end), or nothing.
std::optional<std::size_t> element_end(std::string_view text, std::size_t open, std::size_t name_end) {
  const std::size_t tag_end = text.find('>', name_end);
  if (tag_end == std::string_view::npos) return std::nullopt;
  // An element closed in its own start tag has no end tag to look for. The name lies between "<"
  // and tag_end, so the character before is still inside the tag.
  if (text[tag_end - 1] == '/') return tag_end + 1;
  const std::string qualified(text.substr(open + 1, name_end - open - 1));
  const std::string open_pattern = "<" + qualified;
  const std::string close_pattern = "</" + qualified;
  // Depth counts open elements of the same qualified name and ignores others: in "<a><a></a></a>"
  // it goes 1, 2, 1, 0, and the last end tag closes the element.
  int depth = 1;
  std::size_t at = tag_end + 1;
  while (at < text.size()) {
    if (text.compare(at, close_pattern.size(), close_pattern) == 0) {
      const std::size_t after = at + close_pattern.size();
      // The pattern is only a prefix, so the next character must end the name; otherwise
      // "</Objects>" would close "<Object>".
      if (after < text.size() && ends_close_name(text[after])) {
        if (--depth == 0) {
          const std::size_t close = text.find('>', after);
          if (close == std::string_view::npos) return std::nullopt;
          return close + 1;
        }
        at = after;
        continue;
      }
    }
    if (text.compare(at, open_pattern.size(), open_pattern) == 0) {
      const std::size_t after = at + open_pattern.size();
      if (after < text.size() && is_terminator(text[after])) {
        const std::size_t close = text.find('>', after);
        if (close == std::string_view::npos) return std::nullopt;
        // A nested element that closes itself has no end tag, so counting it would leave depth
        // above zero at the real end.
        if (text[close - 1] != '/') ++depth;
        at = close + 1;
        continue;
      }
    }
    ++at;
  }
  return std::nullopt;
}

// Returns a copy of the first element in text order that has the local name, under whatever
// prefix, and whose start tag accept approves. If that element has no end, the search gives
// nothing and does not try a later one.
template <typename Accept>
std::optional<std::string> find_element(std::string_view text, std::string_view local_name, Accept accept) {
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (at + 1 >= text.size() || text[at + 1] == '!' || text[at + 1] == '/' || text[at + 1] == '?') {
      ++at;
      continue;
    }
    const std::size_t name_end = find_terminator(text, at + 1);
    if (name_end == std::string_view::npos || name_end == at + 1) {
      ++at;
      continue;
    }
    if (local_part(text.substr(at + 1, name_end - at - 1)) != local_name) {
      at = name_end;
      continue;
    }
    const std::size_t tag_end = text.find('>', name_end);
    if (tag_end == std::string_view::npos) return std::nullopt;
    // The search resumes just past the name, not past the element, so elements nested in a
    // rejected one are still tried.
    if (!accept(text.substr(at, tag_end - at + 1))) {
      at = name_end;
      continue;
    }
    const auto end = element_end(text, at, name_end);
    if (!end) return std::nullopt;
    return std::string(text.substr(at, *end - at));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> extract_raw_element(std::string_view text, std::string_view local_name) {
  return find_element(text, local_name, [](std::string_view) { return true; });
}

std::optional<std::string> extract_raw_element_with_id(std::string_view text, std::string_view local_name,
                                                       std::string_view id) {
  return find_element(text, local_name, [&](std::string_view start_tag) {
    // A start tag without an Id gives an empty optional, which is unequal to every id, even an
    // empty one.
    return start_tag_id(start_tag, IdMatch::attribute_name) == id;
  });
}

// With attribute_name, "Id=" must follow a blank; otherwise its first occurrence counts. In <a
// xId="1" Id="2"> the former gives 2 and the latter 1. The result is a view into start_tag and is
// valid only as long as that text.
std::optional<std::string_view> start_tag_id(std::string_view start_tag, IdMatch match) {
  std::size_t at = start_tag.find("Id=");
  if (match == IdMatch::attribute_name)
    while (at != std::string_view::npos && !(at > 0 && is_blank(start_tag[at - 1]))) at = start_tag.find("Id=", at + 1);
  if (at == std::string_view::npos || at + 3 >= start_tag.size()) return std::nullopt;
  const char quote = start_tag[at + 3];
  if (quote != '"' && quote != '\'') return std::nullopt;
  const std::size_t close = start_tag.find(quote, at + 4);
  if (close == std::string_view::npos) return std::nullopt;
  return start_tag.substr(at + 4, close - at - 4);
}

std::string insert_dsig_namespace(const std::string& element) {
  std::size_t at = 0;
  // Leading processing instructions, comments and declarations are stepped over, so that the
  // namespace goes into the first tag.
  while ((at = element.find('<', at)) != std::string::npos) {
    if (at + 1 < element.size() && (element[at + 1] == '?' || element[at + 1] == '!')) {
      const std::size_t close = element.find('>', at);
      if (close == std::string::npos) return element;
      at = close + 1;
      continue;
    }
    break;
  }
  if (at == std::string::npos) return element;
  const std::size_t tag_end = element.find('>', at);
  if (tag_end == std::string::npos) return element;
  // A default namespace already declared leaves the element as it is. A prefixed declaration such
  // as "xmlns:ds=" does not match, because a colon follows "xmlns".
  if (std::string_view(element).substr(at, tag_end - at + 1).find("xmlns=") != std::string_view::npos) return element;
  const std::size_t name_end = find_terminator(element, at + 1);
  std::string out = element;
  // The position exists because the ">" found above is itself a terminator. The declaration lands
  // right after the name, ahead of the attributes.
  out.insert(name_end, kDsigDeclaration);
  return out;
}

std::string expand_self_closing_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 32);
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '<') {
      const std::size_t next = text.find('<', at);
      const std::size_t end = next == std::string_view::npos ? text.size() : next;
      out.append(text.substr(at, end - at));
      at = end;
      continue;
    }
    const bool element = at + 1 < text.size() && text[at + 1] != '!' && text[at + 1] != '/' && text[at + 1] != '?';
    if (!element) {
      // End tags, comments and instructions are copied unchanged. When no ">" follows, the copy
      // stops at the next "<" or at the end of the text, so at still moves forward.
      const std::size_t close = text.find('>', at);
      std::size_t end;
      if (close != std::string_view::npos) {
        end = close + 1;
      } else {
        const std::size_t next = text.find('<', at + 1);
        end = next == std::string_view::npos ? text.size() : next;
      }
      out.append(text.substr(at, end - at));
      at = end;
      continue;
    }
    const std::size_t name_end = find_terminator(text, at + 1);
    const std::size_t close = name_end == std::string_view::npos ? name_end : text.find('>', name_end);
    // An unfinished tag cannot be rewritten, so the rest of the text is copied as it stands.
    if (close == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    if (text[close - 1] == '/') {
      // Blanks before the slash go too: <a b="1" /> becomes <a b="1"></a>. Line breaks there are
      // kept.
      std::size_t body_end = close - 1;
      while (body_end > at && (text[body_end - 1] == ' ' || text[body_end - 1] == '\t')) --body_end;
      out.append(text.substr(at, body_end - at));
      out += "></";
      out.append(text.substr(at + 1, name_end - at - 1));
      out += '>';
    } else {
      out.append(text.substr(at, close - at + 1));
    }
    at = close + 1;
  }
  return out;
}

std::vector<std::string> candidate_serialisations(const std::string& element) {
  std::vector<std::string> candidates = {element};
  const std::string with_namespace = insert_dsig_namespace(element);
  if (with_namespace != element) candidates.push_back(with_namespace);
  const std::string expanded = expand_self_closing_tags(element);
  if (expanded != element) candidates.push_back(expanded);
  const std::string both = expand_self_closing_tags(with_namespace);
  // Comparing with the last candidate is enough. If no namespace was inserted, both equals
  // expanded; if there was nothing to expand, it equals with_namespace; either way that text is
  // already last. The list thus holds one to four distinct forms, the element as written first.
  if (both != candidates.back()) candidates.push_back(both);
  return candidates;
}

}  // namespace tavro::sign
