#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include <pugixml.hpp>

#include "core/dwfx/xaml_document.hpp"
#include "core/model/core_error.hpp"
#include "core/model/shared_bytes.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::dwfx {

// The text of an XML part read once: its bytes, UTF-8, or their conversion from UTF-16.
struct PartText {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> converted;  // the text of a UTF-16 part

  std::span<char> chars();
  std::string_view view() { return {chars().data(), chars().size()}; }
};

// The entries of one open package with what the reader learns about them, so that no part is
// decompressed more than once however many sheets ask for it.
class PackageParts {
 public:
  explicit PackageParts(ZipArchive archive);

  std::size_t size() const { return archive_.size(); }
  const std::string& name(std::size_t index) const { return archive_.name(index); }
  const std::string& lower_name(std::size_t index) const { return lower_names_[index]; }
  std::optional<std::size_t> find(std::string_view name) const { return archive_.find(name); }
  // The first entry, in archive order, whose name ends with suffix.
  std::optional<std::size_t> first_ending_with(std::string_view suffix) const;
  // Entries whose lower-cased file name is exactly this, in archive order.
  std::span<const std::size_t> with_lower_file_name(std::string_view lower_file_name) const;

  // The entry as UTF-8 text (a UTF-16 part, told by its byte-order mark, converted), kept for later
  // calls; absent when unreadable or not valid UTF-8.
  const std::optional<std::string>& text(std::size_t index);
  // The same, read afresh and not kept.
  std::optional<std::string> read_text_once(std::size_t index);
  // A part read once, such as a fixed page, parsed as XML straight from its bytes; the error says why
  // it is unreadable (a damaged entry, a budget reached), not text, too deep or not well-formed.
  // The tree is parsed in place and keeps the part's bytes alive.
  Result<std::shared_ptr<pugi::xml_document>, CoreError> parse_once(std::size_t index);
  // The text parse_once parses, for a reader that parses it itself; the error as parse_once's.
  Result<std::shared_ptr<PartText>, CoreError> read_xml_text_once(std::size_t index);
  // The same from the part's bytes, or the error, read already.
  Result<std::shared_ptr<PartText>, CoreError> xml_text(std::size_t index,
                                                        Result<std::vector<std::uint8_t>, CoreError> bytes) const;
  // The bytes read_xml_text_once reads, handed to reader as they are inflated until it answers false.
  Result<Unit, CoreError> stream_xml_once(std::size_t index, const ZipChunkReader& reader);
  // What parse_once says of a part that does not parse.
  CoreError xml_error(std::size_t index, XmlTreeError error) const;
  // The part's root element without its content, read from the part's first bytes only; nothing when
  // they do not give it (parse_root_start_tag) or the part is over the XML part limit.
  std::unique_ptr<pugi::xml_document> parse_root_once(std::size_t index);
  std::optional<std::uint64_t> declared_size(std::size_t index) const { return archive_.declared_size(index); }
  // The part is declared larger than an XML part or any entry may be, so it is refused unread.
  bool over_xml_part_limit(std::size_t index) const;
  // The entry's bytes, kept and shared; absent when unreadable.
  std::optional<SharedBytes> bytes(std::size_t index);
  // The same, read afresh and not kept.
  std::optional<std::vector<std::uint8_t>> read_once(std::size_t index);

 private:
  ZipArchive archive_;
  std::vector<std::string> lower_names_;
  std::vector<std::size_t> by_lower_file_name_;  // entries sorted by lower-cased file name, then archive order
  std::map<std::size_t, std::optional<std::string>> texts_;
  std::map<std::size_t, std::optional<SharedBytes>> bytes_;
};

}  // namespace tavro::dwfx
