#include "sign/pkcs11_sign/card_signing.hpp"

#include <openssl/crypto.h>

#include <algorithm>

#include "core/support/utf.hpp"
#include "sign/signature_value_check.hpp"
#include "sign/xmldsig/signature_document.hpp"

namespace tavro::sign {
namespace {

Result<CK_SESSION_HANDLE, SignError> open_first_slot(CardContext& card, CK_FLAGS flags) {
  if (card.slots().empty()) return fail(SignError::of(SignError::Kind::NoCard));
  auto session = card.module().open_session(card.slots().front(), flags);
  if (!session) return fail(map_pkcs11_error(session.error()));
  return *session;
}

}  // namespace

Result<std::size_t, SignError> count_card_slots(const CardSettings& settings) {
  auto card = open_card(settings);
  if (!card) {
    const auto kind = card.error().kind();
    if (kind == SignError::Kind::MiddlewareNotFound || kind == SignError::Kind::NoReader) return std::size_t{0};
    return fail(std::move(card).error());
  }
  return card->slots().size();
}

Result<std::vector<CertSummary>, SignError> list_card_certificates(const CardSettings& settings) {
  auto card = open_card(settings);
  if (!card) return fail(std::move(card).error());
  auto opened = open_first_slot(*card, CKF_SERIAL_SESSION);
  if (!opened) return fail(std::move(opened).error());
  Pkcs11Module& module = card->module();
  const CardSession session(module, *opened);
  const CK_SESSION_HANDLE handle = session.handle();

  auto objects = find_certificates(module, handle);
  if (!objects) return fail(std::move(objects).error());
  std::vector<CertSummary> summaries;
  std::vector<std::size_t> positions;  // of each summary in the object list
  for (std::size_t i = 0; i < objects->size(); ++i) {
    auto value = module.attribute(handle, (*objects)[i], CKA_VALUE);
    if (!value) return fail(pkcs11_error(value.error()));
    auto label = module.attribute(handle, (*objects)[i], CKA_LABEL);
    if (!label) return fail(pkcs11_error(label.error()));
    if (!*value || (*value)->empty()) continue;
    const std::string name = *label ? sanitize_utf8(std::string((*label)->begin(), (*label)->end())) : std::string();
    auto summary = summarize_certificate(**value, name);
    if (!summary) continue;
    summaries.push_back(std::move(*summary));
    positions.push_back(i);
  }
  if (summaries.empty()) return fail(SignError::of(SignError::Kind::NoSigningCertificate));

  // What the dialog shows first is what would sign, when the card lets the key be seen.
  if (auto keys = find_signing_keys(module, handle); keys && !keys->empty()) {
    if (auto key = find_signing_key(module, handle, *keys)) {
      if (auto own = certificate_of_key(module, handle, *key, *objects)) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
          if (positions[i] != own->index) continue;
          std::rotate(summaries.begin(), summaries.begin() + static_cast<std::ptrdiff_t>(i),
                      summaries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
          break;
        }
      }
    }
  }
  return summaries;
}

Result<CardSignature, SignError> sign_digest_with_card(const CardSettings& settings, const std::string& pin,
                                                       const Sha256Digest& digest) {
  auto card = open_card(settings);
  if (!card) return fail(std::move(card).error());
  auto opened = open_first_slot(*card, CKF_SERIAL_SESSION | CKF_RW_SESSION);
  if (!opened) return fail(std::move(opened).error());
  Pkcs11Module& module = card->module();
  const CardSession session(module, *opened);
  const CK_SESSION_HANDLE handle = session.handle();

  std::vector<std::uint8_t> pin_bytes(pin.begin(), pin.end());
  auto logged_in = module.login(handle, pin_bytes);
  OPENSSL_cleanse(pin_bytes.data(), pin_bytes.size());
  pin_bytes.clear();
  if (!logged_in) return fail(map_pkcs11_error(logged_in.error()));

  auto keys = find_signing_keys(module, handle);
  if (!keys) return fail(std::move(keys).error());
  auto key = find_signing_key(module, handle, *keys);
  if (!key) return fail(std::move(key).error());
  auto signature = module.sign_rsa_pkcs(handle, *key, digest_info_sha256(digest));
  if (!signature) return fail(signing_error(signature.error()));
  auto certificates = find_certificates(module, handle);
  if (!certificates) return fail(std::move(certificates).error());
  auto certificate = certificate_of_key(module, handle, *key, *certificates);
  if (!certificate) return fail(std::move(certificate).error());
  if (!signature_matches_certificate(certificate->der, digest, *signature))
    return fail(SignError::signing("a assinatura do cartão não corresponde ao certificado"));
  return CardSignature{std::move(signature).value(), std::move(certificate->der)};
}

}  // namespace tavro::sign
