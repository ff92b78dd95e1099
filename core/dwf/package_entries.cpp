/*
 * Finds zip entries by a forgiving name match and reads them whole, in pieces or as checked text.
 * The readers that take a name go through entry_index, so they agree on which entry a name means,
 * while streaming takes an index already found. Archive failures are rewrapped as Io errors with
 * their detail kept, and text that is not UTF-8 becomes a Decode error giving the position of the
 * first bad sequence.
 */
#include "core/dwf/package_entries.hpp"

#include <optional>

namespace tavro::dwf {
namespace {

// Whether longer ends with shorter right after a '/', so "1.w2d" never stands for "x/11.w2d".
bool ends_on_boundary(std::string_view longer, std::string_view shorter) {
  // The strict size test comes first, so the index of the character before the suffix cannot fall
  // below zero.
  return longer.size() > shorter.size() && longer.ends_with(shorter) &&
         longer[longer.size() - shorter.size() - 1] == '/';
}

std::optional<std::size_t> find_entry(const ZipArchive& archive, std::string_view name) {
  // An exact name wins over an earlier entry that matches only by its ending.
  if (const auto exact = archive.find(name)) return exact;
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const std::string& entry = archive.name(i);
    // Both directions count: "1.w2d" finds the entry "a/1.w2d", and "a/1.w2d" finds the entry
    // "1.w2d".
    if (ends_on_boundary(entry, name) || ends_on_boundary(name, entry)) return i;
  }
  return std::nullopt;
}

// Where the first invalid UTF-8 sequence of text starts, and how long it is (0 when it is cut off).
std::optional<std::pair<std::size_t, std::size_t>> first_invalid_utf8(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t minimum = 0, cp = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if ((lead & 0xE0) == 0xC0) length = 2, minimum = 0x80, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, minimum = 0x800, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, minimum = 0x10000, cp = lead & 0x07;
    else return std::pair{i, std::size_t{1}};
    for (std::size_t k = 1; k < length; ++k) {
      // Must come before the byte is looked at, since the sequence may run past the end.
      if (i + k >= text.size()) return std::pair{i, std::size_t{0}};
      if ((byte(i + k) & 0xC0) != 0x80) return std::pair{i, k};
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses values written in more bytes than they need, such as C0 80 for 0, as well as
    // surrogates and values above the Unicode range.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::pair{i, std::size_t{1}};
    i += length;
  }
  return std::nullopt;
}

}  // namespace

Result<std::size_t, CoreError> entry_index(const ZipArchive& archive, std::string_view name) {
  // Slashes are stripped from a copy of the view, so the error can still quote the name as given.
  std::string_view wanted = name;
  while (wanted.starts_with('/')) wanted.remove_prefix(1);
  const auto index = find_entry(archive, wanted);
  if (!index) return fail(CoreError::resource_not_found(std::string(name)));
  return *index;
}

Result<std::vector<std::uint8_t>, CoreError> read_entry_bytes(ZipArchive& archive, std::string_view name) {
  const auto index = entry_index(archive, name);
  if (!index) return fail(index.error());
  auto bytes = archive.read(*index);
  if (!bytes) return fail(CoreError::io(bytes.error().detail()));
  return std::move(bytes).value();
}

Result<Unit, CoreError> stream_entry_bytes(ZipArchive& archive, std::size_t index, const ZipChunkSink& sink) {
  auto streamed = archive.stream(index, archive.limits().entry_cap, sink);
  if (!streamed) return fail(CoreError::io(streamed.error().detail()));
  return Unit{};
}

Result<std::string, CoreError> read_entry_text(ZipArchive& archive, std::string_view name) {
  auto bytes = read_entry_bytes(archive, name);
  if (!bytes) return fail(std::move(bytes).error());
  std::string text(bytes->begin(), bytes->end());
  if (const auto invalid = first_invalid_utf8(text)) {
    const auto [at, length] = *invalid;
    return fail(CoreError::decode(length == 0 ? "incomplete utf-8 byte sequence from index " + std::to_string(at)
                                              : "invalid utf-8 sequence of " + std::to_string(length) +
                                                    " bytes from index " + std::to_string(at)));
  }
  return text;
}

}  // namespace tavro::dwf
