/*
 * Builds the summary of a document that the front-end receives and the notes about what its reader
 * could not fully show. describe_document copies the plain facts and leaves source path and
 * warning absent; document_warning works out the warning separately, and document_info_to_json
 * writes whatever the record then holds. The notes are in Portuguese because they are shown to the
 * user as they stand.
 */
#include "app/commands/document_info.hpp"

#include <string_view>

namespace tavro::app {
namespace {

constexpr std::string_view kPdfNote =
    "Leitura de PDF vectorial: linhas, texto, imagens e camadas são renderizados. Tramas/padrões de "
    "preenchimento são aproximados, o texto usa a fonte de sistema equivalente (negrito/itálico podem "
    "variar). O markup /Annot (cotas, formas, nuvens, notas) é importado como anotações editáveis; "
    "formulários PDF não são extraídos.";

std::string legacy_dwf_note(std::string_view version) {
  return "Formato DWF binário legado (Whip! " + std::string(version) +
         "). Apenas os metadados foram extraídos — a geometria não é renderizada nesta versão. Para "
         "visualização completa, converta o ficheiro para DWFx ou DWF v6+.";
}

constexpr std::string_view kTruncatedNote =
    "O desenho excede o limite de memória de um documento: parte do conteúdo não foi carregada.";

// The note of the format alone.
std::optional<std::string> format_note(const Document& document) {
  if (document.source_format == SourceFormat::Pdf) return std::string(kPdfNote);
  const auto& properties = document.metadata.properties;
  // The version is searched for in a second pass because it may stand before or after the format
  // entry. A "dwf.version" of 5.5 yields "(Whip! 5.5)"; if there are several, the first counts. A
  // missing version still gives the note.
  for (const auto& [key, value] : properties) {
    if (key != "dwf.format" || value.find("Whip!") == std::string::npos) continue;
    for (const auto& [version_key, version] : properties) {
      if (version_key == "dwf.version") return legacy_dwf_note(version);
    }
    return legacy_dwf_note("");
  }
  return std::nullopt;
}

}  // namespace

// The annotations and texts are copies, so the summary stays valid after the document changes or
// goes away.
DocumentInfo describe_document(const std::string& id, const Document& document) {
  return {
      .id = id,
      .page_count = document.pages.size(),
      .title = document.metadata.title,
      .author = document.metadata.author,
      .description = document.metadata.description,
      .source_path = std::nullopt,
      .warning = std::nullopt,
      .annotations = document.annotations,
  };
}

std::optional<std::string> document_warning(const Document& document) {
  auto note = format_note(document);
  // A truncated PDF gets both notes with a blank line between them, a truncated document without a
  // format note only the second, and a complete one its format note or nothing.
  if (!document.content_truncated) return note;
  if (!note) return std::string(kTruncatedNote);
  return *note + "\n\n" + std::string(kTruncatedNote);
}

OrderedJson document_info_to_json(const DocumentInfo& info) {
  OrderedJson json = OrderedJson::object();
  json["id"] = info.id;
  json["page_count"] = info.page_count;
  json["title"] = text_or_null(info.title);
  json["author"] = text_or_null(info.author);
  json["description"] = text_or_null(info.description);
  if (info.source_path) json["source_path"] = *info.source_path;
  if (info.warning) json["warning"] = *info.warning;
  json["annotations"] = annotation_infos_to_json(info.annotations);
  return json;
}

}  // namespace tavro::app
