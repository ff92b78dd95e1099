#include "sign/sign_package.hpp"

#include "sign/opc/embed_signature.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/xmldsig/signature_document.hpp"

namespace tavro::sign {

Result<Unit, SignError> sign_package(const PackageSigning& signing, const DigestSigner& signer) {
  auto parts = package_manifest(signing.package);
  if (!parts) return fail(std::move(parts).error());
  const ObjectDigest object = object_digest(signing.signing_time, signing.reason, *parts);
  auto signature = signer(signed_info_digest(object.digest_base64));
  if (!signature) return fail(std::move(signature).error());
  const std::string xml =
      build_signature_xml(signing.certificate_der, *signature, signing.signing_time, signing.reason, *parts);
  return embed_opc_signature(signing.package, signing.output, xml, signing.certificate_der);
}

}  // namespace tavro::sign
