/*
 * Signs a package in two steps, so that the signature can be made elsewhere in between.
 * prepare_signature hashes the package into the digest to sign, and embed_prepared_signature
 * builds the XML around the finished signature and writes the output; sign_package joins both
 * around a signer callback.
 */
#include "sign/sign_package.hpp"

#include "sign/opc/embed_signature.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/xmldsig/signature_document.hpp"

namespace tavro::sign {

Result<PreparedSignature, SignError> prepare_signature(const std::filesystem::path& package,
                                                       const std::string& signing_time,
                                                       const std::optional<std::string>& reason) {
  auto parts = package_manifest(package);
  if (!parts) return fail(std::move(parts).error());
  const ObjectDigest object = object_digest(signing_time, reason, *parts);
  // The signature covers the object only through its digest. The parts are moved out last, after
  // object_digest has read them.
  return PreparedSignature{std::move(parts).value(), signed_info_digest(object.digest_base64)};
}

// The parts, signing time and reason must be those given to or answered by prepare_signature, or
// the signature will not match the XML.
Result<Unit, SignError> embed_prepared_signature(const PackageSigning& signing,
                                                 const std::vector<ManifestReference>& parts,
                                                 std::span<const std::uint8_t> signature) {
  const std::string xml =
      build_signature_xml(signing.certificate_der, signature, signing.signing_time, signing.reason, parts,
                          signing.intermediates);
  return embed_opc_signature(signing.package, signing.output, xml, signing.certificate_der);
}

Result<Unit, SignError> sign_package(const PackageSigning& signing, const DigestSigner& signer) {
  auto prepared = prepare_signature(signing.package, signing.signing_time, signing.reason);
  if (!prepared) return fail(std::move(prepared).error());
  auto signature = signer(prepared->signed_info_digest);
  if (!signature) return fail(std::move(signature).error());
  return embed_prepared_signature(signing, prepared->parts, *signature);
}

}  // namespace tavro::sign
