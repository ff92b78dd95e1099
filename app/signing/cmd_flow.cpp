#include "app/signing/cmd_flow.hpp"

#include "app/signing/signing_records.hpp"
#include "converter/write_dwfx.hpp"
#include "core/support/base64.hpp"
#include "sign/sign_package.hpp"
#include "sign/signature_value_check.hpp"
#include "sign/utc_timestamp.hpp"

namespace tavro::app {

Result<CmdStarted, std::string> start_cmd_signature(const Document& document, const CmdStartRequest& request,
                                                    const sign::CmdService& service) {
  TemporaryFile unsigned_package = TemporaryFile::beside(request.output);
  if (auto written = converter::write_dwfx(document, unsigned_package.path()); !written)
    return fail("Erro ao guardar DWFx: " + written.error());
  const std::string signing_time = sign::current_utc_timestamp();
  auto prepared = sign::prepare_signature(unsigned_package.path(), signing_time, request.reason);
  if (!prepared) return fail(prepared.error().message());
  auto certificate = sign::cmd_get_certificate(service, request.app_id, request.phone);
  if (!certificate) return fail(certificate.error().message());
  auto process_id = sign::cmd_mobile_sign(service, request.app_id, request.phone, request.pin,
                                          base64_encode(prepared->signed_info_digest));
  if (!process_id) return fail(process_id.error().message());
  auto summary = sign::summarize_certificate(*certificate, "CMD");
  if (!summary) return fail("Erro ao parsear certificado CMD: " + summary.error().message());

  auto session = std::make_shared<CmdSession>(CmdSession{request.output, std::move(unsigned_package),
                                                         std::move(certificate).value(), signing_time, request.reason,
                                                         std::move(prepared->parts), prepared->signed_info_digest,
                                                         std::chrono::steady_clock::now()});
  return CmdStarted{std::move(process_id).value(), certificate_info_json(*summary), std::move(session)};
}

Result<SignatureInfo, std::string> complete_cmd_signature(const CmdSession& session, const std::string& process_id,
                                                          const std::string& otp, const std::string& app_id,
                                                          const sign::CmdService& service) {
  auto value = sign::cmd_validate_otp(service, app_id, process_id, otp);
  if (!value) return fail(value.error().message());
  auto summary = sign::summarize_certificate(session.certificate_der, "CMD");
  if (!summary) return fail(summary.error().message());
  auto current = sign::prepare_signature(session.unsigned_package.path(), session.signing_time, session.reason);
  if (!current) return fail(current.error().message());
  if (current->parts != session.manifest || current->signed_info_digest != session.signed_info_digest)
    return fail(sign::SignError::signing("o pacote foi alterado desde o início da assinatura").message());
  if (!sign::signature_matches_certificate(session.certificate_der, session.signed_info_digest, *value))
    return fail(sign::SignError::signing("a assinatura do serviço não corresponde ao certificado").message());
  const sign::PackageSigning signing{session.unsigned_package.path(), session.output_path, session.signing_time,
                                     session.reason, session.certificate_der};
  if (auto embedded = sign::embed_prepared_signature(signing, session.manifest, *value); !embedded)
    return fail(embedded.error().message());
  return signature_info_of(*summary, session.signing_time);
}

}  // namespace tavro::app
