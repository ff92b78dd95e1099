/*
 * Recovers objects from raw PDF bytes by looking for their headers, and writes objects out as a
 * new file. scan_objects finds "obj" keywords, lets header_at read the two numbers backwards from
 * them, then cuts the bodies between neighbouring headers. objects_of_object_stream splits decoded
 * stream data into the RebuiltObject entries that write_rebuilt_pdf takes. Scanned bodies are
 * views into the caller's bytes, which must outlive them; rebuilt bodies are owned copies.
 */
#include "pdf-reader/object_scan.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

namespace tavro::pdf_reader {
namespace {

// A file claiming more objects than this is not a drawing; the scan stops there.
constexpr std::size_t kMaxScannedObjects = 2'000'000;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_delimiter(char c) {
  return is_space(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' ||
         c == '%' || c == '{' || c == '}';
}

// The digits ending just before end (after skipping spaces back from it), as [start, end) of the digits.
std::optional<std::pair<std::size_t, std::size_t>> digits_before(std::string_view text, std::size_t end) {
  std::size_t stop = end;
  while (stop > 0 && is_space(text[stop - 1])) --stop;
  if (stop == end) return std::nullopt;  // at least one space before the keyword or number
  // Ten digits hold the largest 32-bit number, 4294967295. A longer run stops part way, and
  // header_at then meets a digit where it needs a space or delimiter.
  std::size_t start = stop;
  while (start > 0 && is_digit(text[start - 1]) && stop - start < 10) --start;
  if (start == stop) return std::nullopt;
  return std::pair{start, stop};
}

// An empty run, a leftover character or a value too large for T gives nothing, so 65536 is refused
// as a 16-bit generation.
template <typename T>
std::optional<T> number_in(std::string_view digits) {
  T value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

struct Header {
  std::size_t start = 0;      // first digit of the object number
  std::size_t body_start = 0; // after "obj"
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
};

// keyword is the position of "obj". In "12 0 obj" it is 5: the generation is found at [3, 4), the
// number at [0, 2), and the body starts at 8. The "obj" inside "endobj" fails because no space
// precedes it.
std::optional<Header> header_at(std::string_view text, std::size_t keyword) {
  const std::size_t after = keyword + 3;
  // Refuses words such as "object"; a keyword that ends the data still counts.
  if (after < text.size() && !is_delimiter(text[after])) return std::nullopt;
  auto generation = digits_before(text, keyword);
  if (!generation) return std::nullopt;
  auto number = digits_before(text, generation->first);
  if (!number) return std::nullopt;
  // Without this, "x12 0 obj" would pass as object 12.
  if (number->first > 0 && !is_delimiter(text[number->first - 1])) return std::nullopt;
  auto n = number_in<std::uint32_t>(text.substr(number->first, number->second - number->first));
  auto g = number_in<std::uint16_t>(text.substr(generation->first, generation->second - generation->first));
  if (!n || !g || *n == 0) return std::nullopt;
  return Header{number->first, after, *n, *g};
}

}  // namespace

std::vector<ScannedObject> scan_objects(std::span<const std::uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  std::vector<Header> headers;
  for (std::size_t at = text.find("obj"); at != std::string_view::npos && headers.size() < kMaxScannedObjects;
       at = text.find("obj", at + 3)) {
    if (auto header = header_at(text, at)) headers.push_back(*header);
  }
  std::vector<ScannedObject> objects;
  objects.reserve(headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // Only digits and spaces lie between a header's start and its keyword, so the next start
    // cannot fall before this body_start and the length cannot wrap.
    const std::size_t limit = i + 1 < headers.size() ? headers[i + 1].start : text.size();
    std::string_view body = text.substr(headers[i].body_start, limit - headers[i].body_start);
    if (const std::size_t end = body.find("endobj"); end != std::string_view::npos) body = body.substr(0, end);
    // A stream ends at its end keyword; what damage left between it and the next object is dropped.
    if (const std::size_t stream = body.find("stream"); stream != std::string_view::npos) {
      if (const std::size_t end = body.find("endstream", stream); end != std::string_view::npos) {
        body = body.substr(0, end + 9);
      }
    }
    objects.push_back({headers[i].number, headers[i].generation, body});
  }
  return objects;
}

std::string write_rebuilt_pdf(const std::vector<RebuiltObject>& objects, std::string_view trailer_entries) {
  // Ordered by number, so the last key gives the trailer's Size; the pointers refer into objects.
  std::map<std::uint32_t, const RebuiltObject*> latest;
  for (const RebuiltObject& object : objects) latest[object.number] = &object;
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::pair<std::uint32_t, std::size_t>> offsets;
  offsets.reserve(latest.size());
  for (const auto& [number, object] : latest) {
    // Taken before the header is written: a table entry points at the object number's first digit.
    offsets.emplace_back(number, out.size());
    out += std::to_string(number) + ' ' + std::to_string(object->generation) + " obj\n";
    out += object->body;
    // A stream cut off before its end keyword gets one, so the reader can find its data.
    const std::size_t stream = object->body.find("stream");
    if (stream != std::string::npos && object->body.find("endstream", stream) == std::string::npos) {
      out += "\nendstream";
    }
    out += "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 1\n0000000000 65535 f \n";
  char entry[32];
  // Each object gets a subsection of its own, so gaps in the numbering need no entries. With an
  // offset of up to ten digits an entry is 20 bytes, the length the table format demands.
  for (const auto& [number, offset] : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu %05u n \n", offset, unsigned{latest[number]->generation});
    out += std::to_string(number) + " 1\n" + entry;
  }
  // Objects 3 and 7 give 8; with no objects, only entry 0 counts.
  const std::uint32_t size = latest.empty() ? 1 : latest.rbegin()->first + 1;
  out += "trailer\n<< /Size " + std::to_string(size) + ' ' + std::string(trailer_entries) + " >>\n";
  out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// With first 10, "11 0 12 3 42 (a)" gives object 11 the body "42 " and object 12 the body "(a)":
// offsets 0 and 3 count from first.
std::vector<RebuiltObject> objects_of_object_stream(std::string_view decoded, std::size_t first, std::size_t count) {
  if (first > decoded.size()) return {};
  // The header: count pairs of object number and offset (from first), in ascending offsets.
  std::vector<std::pair<std::uint32_t, std::size_t>> entries;
  std::size_t at = 0;
  auto next_number = [&]() -> std::optional<std::size_t> {
    while (at < first && is_space(decoded[at])) ++at;
    const std::size_t start = at;
    while (at < first && is_digit(decoded[at])) ++at;
    return number_in<std::size_t>(decoded.substr(start, at - start));
  };
  for (std::size_t i = 0; i < count; ++i) {
    auto number = next_number();
    auto offset = next_number();
    // The first bad pair ends the header and the pairs before it are kept; a count larger than the
    // header holds ends here too.
    if (!number || !offset || *number == 0 || *number > UINT32_MAX || first + *offset > decoded.size()) break;
    entries.emplace_back(static_cast<std::uint32_t>(*number), first + *offset);
  }
  std::vector<RebuiltObject> objects;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t end = i + 1 < entries.size() ? entries[i + 1].second : decoded.size();
    // Offsets that go backwards would make the length wrap; the objects gathered so far are kept.
    if (end < entries[i].second) break;
    objects.push_back({entries[i].first, 0, std::string(decoded.substr(entries[i].second, end - entries[i].second))});
  }
  return objects;
}

}  // namespace tavro::pdf_reader
