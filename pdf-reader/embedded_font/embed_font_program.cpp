#include "pdf-reader/embedded_font/embed_font_program.hpp"

#include <algorithm>

#include "core/support/hex_text.hpp"
#include "core/support/utf.hpp"
#include "pdf-reader/content_stream/text_state.hpp"
#include "pdf-reader/embedded_font/cff_sfnt.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "pdf-reader/fonts/font_family.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// An absent map counts as identity; one that fails to resolve or is not the name /Identity does
// not.
bool identity_glyph_map(const PdfFile& file, const PdfObject& cid_font) {
  const auto map = cid_font.get("/CIDToGIDMap");
  if (!map) return true;
  const auto resolved = file.resolve(*map);
  return resolved && resolved->name() == "/Identity";
}

// Characters for glyphs whose codes have no known text: the Supplementary Private Use Area-A, U+F0000
// plus the CID. CIDs from 0xFFFE on get none: U+FFFFE and U+FFFFF are noncharacters.
constexpr char32_t kPrivateUseBase = 0xF0000;
constexpr std::uint32_t kPrivateUseCids = 0xFFFE;

// glyph_cids: the CID of each glyph, or empty when glyph IDs are the CIDs.
CodeTextMap private_use_text(std::size_t glyphs, const std::vector<std::uint16_t>& glyph_cids) {
  CodeTextMap text;
  for (std::size_t g = 0; g < glyphs; ++g) {
    // CID 0x41 becomes U+F0041.
    const std::uint32_t cid = glyph_cids.empty() ? static_cast<std::uint32_t>(g) : glyph_cids[g];
    if (cid >= kPrivateUseCids) continue;
    std::string character;
    append_utf8(character, kPrivateUseBase + cid);
    text.emplace(cid, std::move(character));
  }
  return text;
}

// Codes are taken as CIDs. With glyph_cids {0, 5, 9}, code 9 pairs with glyph 2 and code 7 with
// none.
std::vector<CodePair> code_pairs(const CodeTextMap& to_unicode, const std::vector<std::uint16_t>& glyph_cids) {
  std::unordered_map<std::uint32_t, std::uint16_t> glyph_of_cid;
  // emplace keeps the first entry, so a CID listed twice leads to its lowest glyph ID.
  for (std::size_t g = 0; g < glyph_cids.size(); ++g) glyph_of_cid.emplace(glyph_cids[g], static_cast<std::uint16_t>(g));
  std::vector<CodePair> pairs;
  for (const auto& [code, text] : to_unicode) {
    // Glyph IDs have 16 bits; a larger code would wrap onto another glyph in the cast below.
    if (code > 0xFFFF || text.empty()) continue;
    std::uint16_t glyph = static_cast<std::uint16_t>(code);
    if (!glyph_cids.empty()) {
      const auto found = glyph_of_cid.find(code);
      if (found == glyph_of_cid.end()) continue;
      glyph = found->second;
    }
    std::size_t i = 0;
    const char32_t c = next_code_point(text, i);
    // A character map leads from one character to a glyph, so a code that reads as "fi" is left
    // out: i stops at 1 of 2.
    if (i == text.size()) pairs.push_back({c, glyph});
  }
  return pairs;
}

}  // namespace

std::shared_ptr<const FontProgram> type1c_program_stream(const PdfFile& file, FontProgramCache& programs,
                                                         const PdfObject& descriptor) {
  const auto entry = descriptor.get("/FontFile3");
  // A missing entry becomes a failed result, so both cases end at the same subtype check.
  const auto stream = entry ? file.resolve(*entry) : Result<PdfObject, std::string>(fail(std::string()));
  const auto subtype = stream && stream->kind() == ObjectKind::Stream ? stream->get("/Subtype") : std::nullopt;
  if (!subtype || subtype->name() != "/Type1C") return nullptr;
  return programs.decoded(file, descriptor, "/FontFile3");
}

std::optional<Resource> embed_font_program(const PdfFile& file, FontProgramCache& programs,
                                           const PdfObject& type0_font, const PdfObject& cid_font, PdfFont& font) {
  if (!identity_glyph_map(file, cid_font)) return std::nullopt;
  const auto descriptor = lookup_dict(file, cid_font, "/FontDescriptor");
  if (!descriptor) return std::nullopt;
  std::string_view extension = "ttf", mime = "font/ttf";
  auto decoded = programs.decoded(file, *descriptor, "/FontFile2");
  // The TrueType program wins; /FontFile3 is tried only when that one is missing or empty.
  if (!decoded || decoded->bytes().empty()) {
    extension = "otf", mime = "font/otf";
    decoded = programs.decoded(file, *descriptor, "/FontFile3");
  }
  if (!decoded || decoded->bytes().empty()) return std::nullopt;
  std::span<const std::uint8_t> program = decoded->bytes();
  std::optional<CffSfnt> wrapped;
  // Without the "OTTO" tag the bytes are taken as bare CFF, whose glyph order may differ from its
  // CIDs.
  if (extension == "otf" && !(program.size() >= 4 && std::equal(program.begin(), program.begin() + 4, "OTTO"))) {
    wrapped = wrap_cff_program(program, font.widths, font.default_width);
    if (!wrapped) return std::nullopt;
    // program is only a view: wrapped, like decoded before it, has to live until the map is added.
    program = wrapped->program;
  }
  // A named empty vector lets the reference below bind without a copy; empty means glyph IDs are
  // the CIDs.
  const std::vector<std::uint16_t> glyph_ids_are_cids;
  const std::vector<std::uint16_t>& glyph_cids = wrapped ? wrapped->glyph_cids : glyph_ids_are_cids;
  std::optional<CodeTextMap> private_use;
  if (!font.to_unicode) {
    const auto glyphs = glyph_cids.empty() ? sfnt_glyph_count(program) : std::optional(glyph_cids.size());
    if (!glyphs) return std::nullopt;
    private_use = private_use_text(*glyphs, glyph_cids);
  }
  const std::string name = font_resource_family(type0_font);
  auto rebuilt = add_unicode_cmap(program, code_pairs(private_use ? *private_use : *font.to_unicode, glyph_cids), name);
  if (!rebuilt) return std::nullopt;
  // Stored only once the rebuild has succeeded, so every earlier return leaves font unchanged.
  if (private_use) font.to_unicode = std::move(private_use);
  return font_resource(name, decoded->hash(), std::move(*rebuilt), extension, mime);
}

std::string font_resource_family(const PdfObject& font_dict) {
  const auto base_font = font_dict.get("/BaseFont");
  const auto base_name = base_font ? base_font->name() : std::nullopt;
  // substr drops the slash of the name. The subset prefix goes before sanitizing, which would
  // remove the plus sign that marks it.
  return sanitize_font_name(
      strip_subset_prefix(base_name ? sanitize_utf8(std::string_view(*base_name).substr(1)) : "font"));
}

char32_t code_character(const PdfFont& font, std::uint32_t code) {
  std::string text;
  code_to_text(font, code, text);
  std::size_t end = 0;
  const char32_t character = text.empty() ? 0 : next_code_point(text, end);
  // Empty text gives 0, and so does text with bytes left after its first character.
  return end == text.size() ? character : 0;
}

Resource font_resource(std::string_view family, std::uint32_t program_hash, std::vector<std::uint8_t> program,
                       std::string_view extension, std::string_view mime) {
  Resource resource;
  // Equal family, hash and extension give equal names, so the hash passed in has to tell different
  // programs apart.
  resource.name = "/Resources/Fonts/" + std::string(family) + "-" + hex_number(program_hash, 8) + "." + std::string(extension);
  resource.data = SharedBytes(std::move(program));
  resource.mime = std::string(mime);
  resource.kind = ResourceKind::Font;
  return resource;
}

}  // namespace tavro::pdf_reader
