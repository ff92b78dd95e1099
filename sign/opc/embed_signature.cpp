/*
 * Rebuilds a package with its signature parts added. The relationships and content types are read
 * and edited in memory first, then the entries go to a ZipWriter in their old order, with those
 * two replaced, and the new parts follow. The output path is used in the last step alone, so an
 * earlier failure leaves nothing written there. Errors of the core zip code are turned into
 * SignError on the way out.
 */
#include "sign/opc/embed_signature.hpp"

#include <ctime>

#include "core/support/byte_view.hpp"
#include "core/support/utf.hpp"
#include "core/zip/zip_archive.hpp"
#include "core/zip/zip_writer.hpp"
#include "sign/opc/content_types.hpp"
#include "sign/opc/opc_names.hpp"
#include "sign/opc/package_archive.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/opc/signature_parts.hpp"

namespace tavro::sign {
namespace {

constexpr int kDeflateLevel = 6;

// Keeps file system failures apart from damaged or unsupported archives, so callers can still tell
// them apart by kind.
SignError sign_error_of(const CoreError& error) {
  return error.kind() == CoreError::Kind::Io ? SignError::io(error.detail()) : SignError::zip(error.detail());
}

Result<std::string, SignError> read_text(PackageArchive& archive, std::string_view name) {
  const auto index = archive.find(name);
  if (!index) return fail(SignError::opc_embed("Não encontrado: " + std::string(name)));
  // A part that cannot be read, or is larger than the cap, is reported with the same message as an
  // absent one.
  auto bytes = archive.read(*index, kMaxPackageXmlBytes);
  if (!bytes) return fail(SignError::opc_embed("Não encontrado: " + std::string(name)));
  std::string text = text_of(*bytes);
  if (!is_valid_utf8(text)) return fail(SignError::opc_embed(std::string(name) + ": texto UTF-8 inválido"));
  return text;
}

}  // namespace

Result<Unit, SignError> embed_opc_signature(const std::filesystem::path& source_path,
                                            const std::filesystem::path& output,
                                            const std::string& signature_xml,
                                            std::span<const std::uint8_t> certificate_der) {
  auto source = PackageArchive::open(source_path);
  if (!source) return fail(std::move(source).error());

  const SignatureParts parts = make_signature_parts(certificate_der);
  auto rels = read_text(*source, kPackageRelationshipsPart);
  if (!rels) return fail(std::move(rels).error());
  auto types_text = read_text(*source, kContentTypesPart);
  if (!types_text) return fail(std::move(types_text).error());
  const auto types = ContentTypes::parse(*types_text);
  if (!types) return fail(SignError::opc_embed("tipos de conteúdo inválidos: " + std::string(kContentTypesPart)));
  const std::string new_rels = add_origin_relationship(std::move(rels).value(), parts.origin_relationship);
  // types owns copies of its strings, so it stays valid when the text it was parsed from is moved
  // away.
  const std::string new_types = add_signature_content_types(std::move(types_text).value(), *types);

  // Copying needs the core reader, which is a second reader over the same file; source must
  // outlive the loop because it owns that reader.
  auto entries = source->core_archive();
  if (!entries) return fail(std::move(entries).error());
  // Copied entries keep their stored bytes when deflated; others are written again deflated.
  ZipWriter writer(std::time(nullptr));
  for (std::size_t i = 0; i < (*entries)->size(); ++i) {
    const std::string& name = (*entries)->name(i);
    Result<Unit, CoreError> added = Unit{};
    // The two edited parts keep their place in the archive; adding them at the end as well would
    // leave duplicate names.
    if (name == kPackageRelationshipsPart)
      added = writer.add_deflated(name, bytes_of(new_rels), kDeflateLevel);
    else if (name == kContentTypesPart)
      added = writer.add_deflated(name, bytes_of(new_types), kDeflateLevel);
    else
      added = writer.copy_entry(**entries, i, kDeflateLevel);
    if (!added) return fail(sign_error_of(added.error()));
  }
  // Holds references and spans, not copies, so what it points to must live until the loop below
  // has finished.
  struct NewPart {
    const std::string& name;
    std::span<const std::uint8_t> data;
    bool compress;
  };
  // The constant is a string_view, and NewPart needs a std::string to refer to.
  const std::string origin(kOriginPart);
  // The origin part has no content; it serves as the point from which the signature's
  // relationships start. It is stored uncompressed, as is the certificate.
  const NewPart new_parts[] = {{origin, {}, false},
                               {parts.origin_rels_part, bytes_of(parts.origin_rels_text), true},
                               {parts.signature_part, bytes_of(signature_xml), true},
                               {parts.signature_rels_part, bytes_of(parts.signature_rels_text), true},
                               {parts.certificate_part, certificate_der, false}};
  for (const NewPart& part : new_parts) {
    auto added = part.compress ? writer.add_deflated(part.name, part.data, kDeflateLevel)
                               : writer.add_stored(part.name, part.data);
    if (!added) return fail(sign_error_of(added.error()));
  }
  if (auto written = writer.finish_to_file(output); !written) return fail(sign_error_of(written.error()));
  return Unit{};
}

}  // namespace tavro::sign
