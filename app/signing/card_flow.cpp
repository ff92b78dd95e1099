/*
 * Signs a document with a card in one call: the unsigned package is prepared, the card signs its
 * digest, and the value is embedded into the output. Each step needs the previous one's result,
 * and the first failure returns its text.
 */
#include "app/signing/card_flow.hpp"

#include "app/signing/sign_library.hpp"
#include "app/signing/signing_records.hpp"
#include "app/signing/unsigned_package.hpp"

namespace tavro::app {

Result<SignatureInfo, std::string> sign_document_with_card(const Document& document,
                                                           const CardSigningRequest& request,
                                                           const sign::CardSettings& settings) {
  const auto library = sign_library();
  if (!library) return fail(library.error());
  auto package = prepare_unsigned_package(**library, document, request.output, request.reason);
  if (!package) return fail(std::move(package).error());
  auto signature = (*library)->sign_with_card(settings, request.pin, package->prepared.signed_info_digest,
                                              request.certificate_serial);
  if (!signature) return fail(signature.error().message());
  // Summarized before embedding, so a certificate that cannot be read fails the command while the
  // output is still untouched.
  auto summary = (*library)->summarize(signature->certificate_der, "Assinatura");
  if (!summary) return fail(summary.error().message());
  // Time and reason must be those the package was prepared with, since the signed digest was made
  // from them.
  const sign::PackageSigning signing{package->file.path(), request.output, package->signing_time, request.reason,
                                     signature->certificate_der, signature->intermediates};
  if (auto embedded = (*library)->embed(signing, package->prepared.parts, signature->value); !embedded)
    return fail(embedded.error().message());
  return signature_info_of(*summary, package->signing_time);
}

}  // namespace tavro::app
