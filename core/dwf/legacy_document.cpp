/*
 * Reads a pre-package DWF file into a document with a single sheet. The header is checked first,
 * then its version, and after that the stream is scanned for images and properties. The scan's
 * findings become the metadata, including a Portuguese note to the user on what is shown, and its
 * page becomes the sheet.
 */
#include "core/dwf/legacy_document.hpp"

#include <charconv>
#include <string>

#include "core/dwf/whip.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwf {
namespace {

// Version 6 and later are zip packages, not WHIP! streams.
constexpr std::uint32_t kFirstPackageVersion = 6;

std::string legacy_note(const LegacyWhipScan& scan) {
  // Without an embedded image there is nothing to show, so the note says that metadata alone was
  // extracted.
  if (scan.image_count == 0) {
    return "Formato DWF legado (Whip! " + scan.version +
           ") — suporte experimental: metadados extraídos mas geometria não renderizada. A fidelidade gráfica "
           "não é garantida. Para abertura completa, converta o ficheiro para DWFx ou DWF v6+ usando o Autodesk "
           "Design Review.";
  }
  const std::string plural = scan.image_count == 1 ? "" : "s";
  return "Formato DWF legado (Whip! " + scan.version + ") — vista raster (" + std::to_string(scan.image_count) +
         " imagem" + plural + " embebida" + plural +
         ") extraída do ficheiro original. A geometria vectorial não é renderizada (formato proprietário "
         "pré-v6). Para fidelidade total, converta o ficheiro para DWFx ou DWF v6+.";
}

DocumentMetadata legacy_metadata(const LegacyWhipScan& scan) {
  DocumentMetadata metadata;
  metadata.properties = {
      {"dwf.format", "Whip! (pré-v6)"},
      {"dwf.version", scan.version},
      {"dwf.warning", "experimental"},
      {"dwf.streams", std::to_string(scan.stream_count)},
      {"dwf.embedded_jpegs", std::to_string(scan.image_count)},
  };
  if (scan.source_file) metadata.properties.emplace_back("source.filename", *scan.source_file);
  metadata.title = scan.source_file;
  metadata.author = scan.title;
  std::string description = legacy_note(scan);
  // The file's own description follows the note after a blank line and does not replace it.
  if (scan.description) description += "\n\nDescrição original: " + *scan.description;
  metadata.description = std::move(description);
  metadata.creation_date = scan.creation_date;
  // Without an application name, the format and its version stand in.
  metadata.source_product_vendor = scan.application.value_or("DWF Whip! " + scan.version);
  return metadata;
}

}  // namespace

// Judges the major number alone: "V00.55" gives "00", so 0, and is accepted; "V06.00" gives 6 and
// is refused.
bool parse_dwf_version(std::string_view version) {
  std::string_view text = trim_white_space(version);
  while (text.starts_with('V')) text.remove_prefix(1);
  // Without a point, find gives npos and the whole text stays.
  text = text.substr(0, text.find('.'));
  // from_chars takes no plus sign, so one is removed here; the next check then refuses a second
  // sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  std::uint32_t major = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), major);
  // Trailing characters, as in "5a", leave end short of the text, and a number too large for 32
  // bits sets ec; both are refused.
  return ec == std::errc() && end == text.data() + text.size() && major < kFirstPackageVersion;
}

Result<Document, CoreError> read_legacy_dwf(std::span<const std::uint8_t> data, const ReadLimits& limits) {
  auto header = check_whip_header(data);
  if (!header) return fail(std::move(header).error());
  // Tested before the scan, so an unsupported version costs no inflating.
  if (!parse_dwf_version(header->version)) {
    return fail(CoreError::unsupported("Versão DWF Whip! '" + header->version +
                                       "' não reconhecida (esperada V00.xx ou V05.xx)"));
  }
  auto scan = scan_legacy_whip(data, {.retained = limits.sheet_bytes, .inflate_work = limits.document_bytes});
  if (!scan) return fail(std::move(scan).error());
  Document document;
  document.metadata = legacy_metadata(*scan);
  // Moved out after the metadata has been made from the scan; the truncated flag read below is a
  // separate member.
  document.pages.push_back(std::move(scan->page));
  document.source_format = SourceFormat::Dwf;
  document.content_truncated = scan->truncated;
  return document;
}

}  // namespace tavro::dwf
