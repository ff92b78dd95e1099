/*
 * Signs through a remote service in two calls, with a one-time code between them. The first call
 * checks the certificate, prepares the package, requests the signature and packs everything needed
 * later into a session. The second sends the code, rebuilds the digest from the stored file and
 * embeds the value only if package and signature both match the session. The session must
 * therefore outlive the wait, because it owns the unsigned file.
 */
#include "app/signing/cmd_flow.hpp"

#include "app/signing/sign_library.hpp"
#include "app/signing/signing_records.hpp"
#include "app/signing/unsigned_package.hpp"
#include "core/support/base64.hpp"

namespace tavro::app {

Result<CmdStarted, std::string> start_cmd_signature(const Document& document, const CmdStartRequest& request,
                                                    const sign::CmdService& service) {
  const auto library = sign_library();
  if (!library) return fail(library.error());
  // The certificate is judged before anything is written or the PIN is sent.
  auto certificate = (*library)->cmd_certificate(service, request.app_id, request.phone);
  if (!certificate) return fail(certificate.error().message());
  auto summary = (*library)->summarize(certificate->der, "CMD");
  if (!summary) return fail("Erro ao parsear certificado CMD: " + summary.error().message());
  if (auto refusal = (*library)->validity_refusal(certificate->der)) return fail(refusal->message());
  auto package = prepare_unsigned_package(**library, document, request.output, request.reason);
  if (!package) return fail(std::move(package).error());
  // The service receives only the Base64 text of the digest; the document itself stays here.
  auto process_id = (*library)->cmd_sign(service, request.app_id, request.phone, request.pin,
                                         base64_encode(package->prepared.signed_info_digest));
  if (!process_id) return fail(process_id.error().message());

  // Built before the session, because the summary is moved into it just below.
  OrderedJson certificate_info = certificate_info_json(*summary);
  // Moving the file hands over its ownership, so it survives this function's return; on the
  // earlier failure paths it is still owned by the local package.
  auto session = std::make_shared<CmdSession>(CmdSession{
      request.output, std::move(package->file), std::move(certificate->der), std::move(certificate->intermediates),
      std::move(summary).value(), std::move(package->signing_time), request.reason,
      std::move(package->prepared.parts), package->prepared.signed_info_digest, std::chrono::steady_clock::now()});
  return CmdStarted{std::move(process_id).value(), std::move(certificate_info), std::move(session)};
}

Result<SignatureInfo, std::string> complete_cmd_signature(const CmdSession& session, const std::string& process_id,
                                                          const std::string& otp, const std::string& app_id,
                                                          const sign::CmdService& service) {
  const auto library = sign_library();
  if (!library) return fail(library.error());
  auto value = (*library)->cmd_validate(service, app_id, process_id, otp);
  if (!value) return fail(value.error().message());
  // Prepared again with the stored time and reason; a fresh time would give another digest and the
  // comparison below would fail.
  auto current = (*library)->prepare(session.unsigned_package.path(), session.signing_time, session.reason);
  if (!current) return fail(current.error().message());
  if (current->parts != session.manifest || current->signed_info_digest != session.signed_info_digest)
    return fail(sign::SignError::signing("o pacote foi alterado desde o início da assinatura").message());
  // Checked against the digest from the start, which the comparison above has just shown to equal
  // the current one.
  if (!(*library)->matches_certificate(session.certificate_der, session.signed_info_digest, *value))
    return fail(sign::SignError::signing("a assinatura do serviço não corresponde ao certificado").message());
  const sign::PackageSigning signing{session.unsigned_package.path(), session.output_path, session.signing_time,
                                     session.reason, session.certificate_der, session.intermediates};
  if (auto embedded = (*library)->embed(signing, session.manifest, *value); !embedded)
    return fail(embedded.error().message());
  return signature_info_of(session.certificate_summary, session.signing_time);
}

}  // namespace tavro::app
