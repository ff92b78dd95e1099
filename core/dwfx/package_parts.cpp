#include "core/dwfx/package_parts.hpp"

#include <algorithm>
#include <span>

#include "core/dwfx/package_names.hpp"
#include "core/dwfx/package_xml.hpp"
#include "core/dwfx/xaml_document.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"

namespace tavro::dwfx {
namespace {

// A plotted sheet of 5 million segments is a fixed page of about 92 MB; a larger part is refused
// before it is parsed, and the reader says the sheet was left out.
constexpr std::uint64_t kMaxXmlPartBytes = 128ull << 20;
// Enough for the prolog and the root start tag of any page written by a real program.
constexpr std::size_t kRootHeadBytes = 64 << 10;
// The first bytes tried: most parts give their root start tag in a few hundred, so a page of some
// kilobytes is not inflated once for its size and again for its content.
constexpr std::size_t kRootShortHeadBytes = 4 << 10;

// XPS parts may also be UTF-16, marked by their byte-order mark; the text of such a part as UTF-8.
std::optional<std::string> utf16_text(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16le_to_utf8(bytes.subspan(2));
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf16be_to_utf8(bytes.subspan(2));
  return std::nullopt;
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::size_t> sorted_by_file_name(const std::vector<std::string>& names) {
  std::vector<std::size_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return file_name_of(names[a]) < file_name_of(names[b]); });
  return order;
}

// A tree parsed in place with the text it points into; the tree goes first.
struct InPlaceTree {
  std::shared_ptr<PartText> text;
  std::unique_ptr<pugi::xml_document> document;
};

}  // namespace

PackageParts::PackageParts(ZipArchive archive) : archive_(std::move(archive)) {
  lower_names_.reserve(archive_.size());
  for (std::size_t i = 0; i < archive_.size(); ++i) lower_names_.push_back(unicode_lower(archive_.name(i)));
  by_lower_file_name_ = sorted_by_file_name(lower_names_);
}

std::optional<std::size_t> PackageParts::first_ending_with(std::string_view suffix) const {
  for (std::size_t i = 0; i < size(); ++i)
    if (name(i).ends_with(suffix)) return i;
  return std::nullopt;
}

std::span<const std::size_t> PackageParts::with_lower_file_name(std::string_view lower_file_name) const {
  struct ByFileName {
    const std::vector<std::string>& names;
    bool operator()(std::size_t index, std::string_view file) const { return file_name_of(names[index]) < file; }
    bool operator()(std::string_view file, std::size_t index) const { return file < file_name_of(names[index]); }
  };
  const auto [begin, end] =
      std::equal_range(by_lower_file_name_.begin(), by_lower_file_name_.end(), lower_file_name, ByFileName{lower_names_});
  return {begin, end};
}

const std::optional<std::string>& PackageParts::text(std::size_t index) {
  const auto it = texts_.find(index);
  if (it != texts_.end()) return it->second;
  return texts_.emplace(index, read_text_once(index)).first->second;
}

std::optional<std::string> PackageParts::read_text_once(std::size_t index) {
  const auto bytes = archive_.read(index, kMaxXmlPartBytes);
  if (!bytes) return std::nullopt;
  if (auto text = utf16_text(*bytes)) return text;
  if (!is_valid_utf8(as_text(*bytes))) return std::nullopt;
  return std::string(as_text(*bytes));
}

bool PackageParts::over_xml_part_limit(std::size_t index) const {
  const auto declared = declared_size(index);
  return declared && *declared > std::min(kMaxXmlPartBytes, archive_.limits().entry_cap);
}

std::span<char> PartText::chars() {
  return converted ? std::span<char>(*converted) : std::span<char>(reinterpret_cast<char*>(bytes.data()), bytes.size());
}

Result<std::shared_ptr<PartText>, CoreError> PackageParts::read_xml_text_once(std::size_t index) {
  return xml_text(index, archive_.read(index, kMaxXmlPartBytes));
}

Result<Unit, CoreError> PackageParts::stream_xml_once(std::size_t index, const ZipChunkReader& reader) {
  return archive_.stream_until(index, kMaxXmlPartBytes, reader);
}

Result<std::shared_ptr<PartText>, CoreError> PackageParts::xml_text(std::size_t index,
                                                                    Result<std::vector<std::uint8_t>, CoreError> bytes) const {
  if (!bytes) return fail(std::move(bytes).error());
  auto held = std::make_shared<PartText>();
  held->bytes = std::move(bytes).value();
  held->converted = utf16_text(held->bytes);
  if (!held->converted && !is_valid_utf8(held->view())) return fail(CoreError::xml(name(index) + ": não é texto UTF-8"));
  return held;
}

CoreError PackageParts::xml_error(std::size_t index, XmlTreeError error) const {
  if (error == XmlTreeError::TooDeep) {
    return CoreError::xml(name(index) + ": elementos encaixados a mais de " + std::to_string(kMaxXmlDepth) + " níveis");
  }
  return CoreError::xml(name(index) + ": XML mal formado");
}

Result<std::shared_ptr<pugi::xml_document>, CoreError> PackageParts::parse_once(std::size_t index) {
  auto text = read_xml_text_once(index);
  if (!text) return fail(std::move(text).error());
  auto held = std::make_shared<InPlaceTree>();
  held->text = std::move(text).value();
  auto parsed = parse_xml_document_in_place(held->text->chars());
  if (!parsed) return fail(xml_error(index, parsed.error()));
  held->document = std::move(parsed).value();
  return std::shared_ptr<pugi::xml_document>(held, held->document.get());
}

std::unique_ptr<pugi::xml_document> PackageParts::parse_root_once(std::size_t index) {
  if (over_xml_part_limit(index)) return nullptr;
  for (const std::size_t count : {kRootShortHeadBytes, kRootHeadBytes}) {
    const auto head = archive_.read_head(index, count);
    if (!head) return nullptr;
    if (auto root = parse_root_start_tag(as_text(*head))) return root;
    if (head->size() < count) return nullptr;  // the whole part, or all the budget allows
  }
  return nullptr;
}

std::optional<SharedBytes> PackageParts::bytes(std::size_t index) {
  const auto it = bytes_.find(index);
  if (it != bytes_.end()) return it->second;
  auto bytes = archive_.read(index);
  std::optional<SharedBytes> shared;
  if (bytes) shared = SharedBytes(std::move(bytes).value());
  return bytes_.emplace(index, std::move(shared)).first->second;
}

std::optional<std::vector<std::uint8_t>> PackageParts::read_once(std::size_t index) {
  auto bytes = archive_.read(index);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace tavro::dwfx
