/*
 * Lists a package's parts with content types and SHA-256 digests, ready to be referenced by a
 * signature. The content types are loaded first because each listed part needs one. The loop then
 * fills in a reference's name and type and passes it to one of two helpers, which adds the digest:
 * relationships parts are transformed before hashing, others are hashed as they stream. The first
 * failure ends the listing, so no partial manifest is returned.
 */
#include "sign/opc/package_manifest.hpp"

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "sign/opc/content_types.hpp"
#include "sign/opc/opc_names.hpp"
#include "sign/opc/relationships_transform.hpp"
#include "sign/sha256.hpp"

namespace tavro::sign {
namespace {

Result<std::string, SignError> read_text(PackageArchive& archive, std::size_t index) {
  auto bytes = archive.read(index, kMaxPackageXmlBytes);
  if (!bytes) return fail(std::move(bytes).error());
  return text_of(*bytes);
}

// Digests the transformed relationships, not the entry's raw bytes, and records the types that
// were selected, since the digest depends on that selection. Failure to find the types or to
// transform the text gives the same error.
Result<ManifestReference, SignError> relationships_reference(PackageArchive& archive, std::size_t index,
                                                            ManifestReference reference) {
  auto text = read_text(archive, index);
  if (!text) return fail(std::move(text).error());
  const auto types = signable_relationship_types(*text);
  const auto transformed = types ? transformed_relationships(*text, *types) : std::nullopt;
  if (!transformed) return fail(SignError::opc_embed("relações inválidas: " + archive.name(index)));
  reference.relationship_types = *types;
  reference.digest_base64 = base64_encode(sha256(*transformed));
  return reference;
}

Result<ManifestReference, SignError> part_reference(PackageArchive& archive, std::size_t index,
                                                   ManifestReference reference) {
  Sha256 hash;
  // The sink always answers true, so the entry is read to its end and the digest covers all its
  // bytes, without holding the part in memory.
  auto streamed = archive.stream(index, [&](std::span<const std::uint8_t> piece) {
    hash.update(piece);
    return true;
  });
  if (!streamed) return fail(std::move(streamed).error());
  reference.digest_base64 = base64_encode(hash.finish());
  return reference;
}

}  // namespace

// Opens the archive for this call alone; the references hold their own data and outlive it.
Result<std::vector<ManifestReference>, SignError> package_manifest(const std::filesystem::path& package) {
  auto archive = PackageArchive::open(package);
  if (!archive) return fail(std::move(archive).error());
  return package_manifest(*archive);
}

Result<std::vector<ManifestReference>, SignError> package_manifest(PackageArchive& archive) {
  const auto types_index = archive.find(kContentTypesPart);
  // Without the content types no part could be given a type, so the listing stops before any
  // digest is computed.
  if (!types_index) return fail(SignError::opc_embed("Não encontrado: " + std::string(kContentTypesPart)));
  auto types_text = read_text(archive, *types_index);
  if (!types_text) return fail(std::move(types_text).error());
  const auto types = ContentTypes::parse(*types_text);
  if (!types) return fail(SignError::opc_embed("tipos de conteúdo inválidos: " + std::string(kContentTypesPart)));

  std::vector<ManifestReference> references;
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const std::string& name = archive.name(i);
    // Names ending in a slash are folder entries and have no content to sign. The signature folder
    // is left out so that adding signature parts later does not alter the list.
    if (name == kContentTypesPart || name.starts_with(kSignaturePartsFolder) || name.ends_with('/')) continue;
    ManifestReference reference;
    // The entry "word/document.xml" becomes "/word/document.xml", the form in which overrides name
    // their parts.
    reference.part_name = "/" + name;
    const auto content_type = types->of_part(reference.part_name);
    if (!content_type) return fail(SignError::opc_embed("parte sem tipo de conteúdo: " + reference.part_name));
    reference.content_type = *content_type;
    // The helpers take the reference by value and hand it back completed, so the name and type set
    // above are kept. The test uses the entry name, which decides whether the transform applies.
    auto made = is_relationships_part_name(name) ? relationships_reference(archive, i, std::move(reference))
                                                 : part_reference(archive, i, std::move(reference));
    if (!made) return fail(std::move(made).error());
    references.push_back(std::move(made).value());
  }
  return references;
}

}  // namespace tavro::sign
