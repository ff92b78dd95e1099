#include "pdf-reader/embedded_font/embed_font_program.hpp"

#include "core/support/fnv1a.hpp"
#include "core/support/hex_text.hpp"
#include "core/support/utf.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "pdf-reader/fonts/font_family.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// Larger than any real font program (CJK fonts reach about 30 MiB); bounds what one font can take.
constexpr std::size_t kMaxFontProgramBytes = 64u << 20;

bool identity_glyph_map(const PdfFile& file, const PdfObject& cid_font) {
  const auto map = cid_font.get("/CIDToGIDMap");
  if (!map) return true;
  const auto resolved = file.resolve(*map);
  return resolved && resolved->name() == "/Identity";
}

std::vector<CodePair> code_pairs(const CodeTextMap& to_unicode) {
  std::vector<CodePair> pairs;
  for (const auto& [code, text] : to_unicode) {
    if (code > 0xFFFF || text.empty()) continue;
    std::size_t i = 0;
    const char32_t c = next_code_point(text, i);
    if (i == text.size()) pairs.push_back({c, static_cast<std::uint16_t>(code)});
  }
  return pairs;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> font_program_stream(const PdfFile& file, const PdfObject& descriptor,
                                                             std::string_view key) {
  const auto entry = descriptor.get(key);
  if (!entry) return std::nullopt;
  const auto stream = file.resolve(*entry);
  if (!stream || stream->kind() != ObjectKind::Stream) return std::nullopt;
  auto bytes = file.decoded_stream(*stream, kMaxFontProgramBytes);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<Resource> embed_font_program(const PdfFile& file, const PdfObject& type0_font,
                                           const PdfObject& cid_font, const CodeTextMap& to_unicode) {
  if (!identity_glyph_map(file, cid_font)) return std::nullopt;
  const auto descriptor = lookup_dict(file, cid_font, "/FontDescriptor");
  if (!descriptor) return std::nullopt;
  std::string_view extension = "ttf", mime = "font/ttf";
  auto program = font_program_stream(file, *descriptor, "/FontFile2");
  if (!program || program->empty()) {
    extension = "otf", mime = "font/otf";
    program = font_program_stream(file, *descriptor, "/FontFile3");
  }
  if (!program || program->empty()) return std::nullopt;
  const auto base_font = type0_font.get("/BaseFont");
  const auto base_name = base_font ? base_font->name() : std::nullopt;
  const std::string name = sanitize_font_name(
      strip_subset_prefix(base_name ? sanitize_utf8(std::string_view(*base_name).substr(1)) : "font"));
  auto rebuilt = add_unicode_cmap(*program, code_pairs(to_unicode), name);
  if (!rebuilt) return std::nullopt;
  const std::string hash = hex_number(fnv1a_32(*program), 8);
  Resource resource;
  resource.name = "/Resources/Fonts/" + name + "-" + hash + "." + std::string(extension);
  resource.data = SharedBytes(std::move(*rebuilt));
  resource.mime = std::string(mime);
  resource.kind = ResourceKind::Font;
  return resource;
}

}  // namespace tavro::pdf_reader
