/*
 * Converts signing times to Unix seconds and strips white space from encoded values.
 * parse_signing_time trims the text and tries it as strict RFC 3339, then once more with "Z" added
 * for times written without a zone. The strict parser works by fixed positions up to the seconds,
 * then moves through the optional fraction and the zone, and must end exactly at the end of the
 * text.
 */
#include "sign/verify/signing_time.hpp"

#include <chrono>

#include "core/support/white_space.hpp"

namespace tavro::sign {
namespace {

std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  // Positions past the end give nothing, so callers may ask for fields of a text that is too
  // short.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<std::int64_t> parse_rfc3339(std::string_view text) {
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The second was read from positions 17 and 18, so the text has at least 19 characters and these
  // indexes are in range.
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                        std::chrono::day{static_cast<unsigned>(*day)}};
  // date.ok() refuses days such as 30 February. Second 60 is let through for leap seconds:
  // 23:59:60 gives 86400 seconds, the next midnight.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A point must be followed by at least one digit; the digits themselves are skipped, not
    // rounded.
    if (at == start) return std::nullopt;
  }
  if (at >= text.size()) return std::nullopt;
  std::int64_t offset = 0;
  if (text[at] == 'Z' || text[at] == 'z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    const auto offset_hour = digits(text, at + 1, 2), offset_minute = digits(text, at + 4, 2);
    if (!offset_hour || !offset_minute || at + 3 >= text.size() || text[at + 3] != ':' || *offset_hour > 23 ||
        *offset_minute > 59)
      return std::nullopt;
    // The offset is local time minus UTC, so it is subtracted at the end: 12:00:00+02:00 gives
    // 43200 - 7200 = 36000, which is 10:00 UTC.
    offset = (text[at] == '+' ? 1 : -1) * (*offset_hour * 3600 + *offset_minute * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  const std::int64_t midnight = std::chrono::sys_seconds{std::chrono::sys_days{date}}.time_since_epoch().count();
  return midnight + *hour * 3600 + *minute * 60 + *second - offset;
}

}  // namespace

std::optional<std::int64_t> parse_signing_time(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (auto seconds = parse_rfc3339(trimmed)) return seconds;
  // A text that ends in "Z" already had its zone, so a second "Z" could not make it parse.
  if (trimmed.ends_with('Z')) return std::nullopt;
  return parse_rfc3339(std::string(trimmed) + "Z");
}

std::string strip_ascii_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') out += c;
  return out;
}

}  // namespace tavro::sign
