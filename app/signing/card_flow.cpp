#include "app/signing/card_flow.hpp"

#include "app/signing/signing_records.hpp"
#include "app/signing/temporary_file.hpp"
#include "converter/write_dwfx.hpp"
#include "sign/pkcs11_sign/card_signing.hpp"
#include "sign/sign_package.hpp"
#include "sign/utc_timestamp.hpp"

namespace tavro::app {

Result<SignatureInfo, std::string> sign_document_with_card(const Document& document,
                                                           const CardSigningRequest& request,
                                                           const sign::CardSettings& settings) {
  const TemporaryFile unsigned_package = TemporaryFile::beside(request.output);
  if (auto written = converter::write_dwfx(document, unsigned_package.path()); !written)
    return fail("Erro ao guardar DWFx: " + written.error());
  const std::string signing_time = sign::current_utc_timestamp();
  auto prepared = sign::prepare_signature(unsigned_package.path(), signing_time, request.reason);
  if (!prepared) return fail(prepared.error().message());
  auto signature = sign::sign_digest_with_card(settings, request.pin, prepared->signed_info_digest);
  if (!signature) return fail(signature.error().message());
  auto summary = sign::summarize_certificate(signature->certificate_der, "Assinatura");
  if (!summary) return fail(summary.error().message());
  const sign::PackageSigning signing{unsigned_package.path(), request.output, signing_time, request.reason,
                                     signature->certificate_der};
  if (auto embedded = sign::embed_prepared_signature(signing, prepared->parts, signature->value); !embedded)
    return fail(embedded.error().message());
  return signature_info_of(*summary, signing_time);
}

}  // namespace tavro::app
