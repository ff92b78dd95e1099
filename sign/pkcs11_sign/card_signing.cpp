/*
 * Counts cards, lists their certificates and signs a SHA-256 digest with a card key. The functions
 * build on open_card, and the two that read objects use a session on the first slot; listing needs
 * no login. Signing lists the certificates, logs in, pairs key and certificate, signs, and checks
 * the result against the certificate before answering. The card lock is held until each function
 * returns, so they must not be nested.
 */
#include "sign/pkcs11_sign/card_signing.hpp"

#include <openssl/crypto.h>

#include <algorithm>

#include "core/support/utf.hpp"
#include "sign/certificate_chain.hpp"
#include "sign/signature_value_check.hpp"
#include "sign/signer_validity.hpp"
#include "sign/xmldsig/signature_document.hpp"

namespace tavro::sign {
namespace {

// Further slots are ignored. login_error must be given this same slot, or its PIN advice would be
// about another card.
Result<CK_SESSION_HANDLE, SignError> open_first_slot(CardContext& card, CK_FLAGS flags) {
  if (card.slots().empty()) return fail(SignError::of(SignError::Kind::NoCard));
  auto session = card.module().open_session(card.slots().front(), flags);
  if (!session) return fail(map_pkcs11_error(session.error()));
  return *session;
}

// A certificate object of the card that could be summarized.
struct ListedCertificate {
  CertSummary summary;
  std::vector<std::uint8_t> der;
  // The handle belongs to the session it was found in, so it must be used before that session
  // closes.
  CK_OBJECT_HANDLE object = CK_INVALID_HANDLE;
};

// The card's certificates in the card's order, except that the certificate of the signing key, when the
// key can be seen without a login, comes first: what the dialog shows first is what would sign.
Result<std::vector<ListedCertificate>, SignError> listed_certificates(Pkcs11Module& module, CK_SESSION_HANDLE handle) {
  auto objects = find_certificates(module, handle);
  if (!objects) return fail(std::move(objects).error());
  std::vector<ListedCertificate> listed;
  std::vector<std::size_t> positions;  // of each listed certificate in the object list
  for (std::size_t i = 0; i < objects->size(); ++i) {
    auto value = module.attribute(handle, (*objects)[i], CKA_VALUE);
    // A failed read ends the listing, whereas an object with an empty value or one that cannot be
    // summarized is just left out.
    if (!value) return fail(pkcs11_error(value.error()));
    auto label = module.attribute(handle, (*objects)[i], CKA_LABEL);
    if (!label) return fail(pkcs11_error(label.error()));
    if (!*value || (*value)->empty()) continue;
    const std::string name = *label ? sanitize_utf8(std::string((*label)->begin(), (*label)->end())) : std::string();
    auto summary = summarize_certificate(**value, name);
    if (!summary) continue;
    // The summary is made first, because the value is moved away here.
    listed.push_back({std::move(*summary), std::move(**value), (*objects)[i]});
    positions.push_back(i);
  }
  if (listed.empty()) return fail(SignError::of(SignError::Kind::NoSigningCertificate));

  // Only the order is at stake from here on, so any failure leaves the list in the card's order
  // instead of failing the call.
  if (auto keys = find_signing_keys(module, handle); keys && !keys->empty()) {
    if (auto key = find_signing_key(module, handle, *keys)) {
      if (auto own = certificate_of_key(module, handle, *key, *objects)) {
        // certificate_of_key answers a position in the object list, which differs once objects
        // were skipped. With objects 0, 2 and 3 listed, index 3 is found at place 2.
        const auto at = std::find(positions.begin(), positions.end(), own->index);
        // Not found means that the key's certificate was left out of the list above.
        if (at != positions.end()) {
          const auto i = at - positions.begin();
          // Moves one entry to the front and keeps the order of the others: with i = 2, A B C D
          // becomes C A B D.
          std::rotate(listed.begin(), listed.begin() + i, listed.begin() + i + 1);
        }
      }
    }
  }
  return listed;
}

// The private key of the certificate: the one with its CKA_ID, else the one with its RSA modulus, else
// the key find_signing_key prefers (the signature check then tells a mismatch).
Result<CK_OBJECT_HANDLE, SignError> key_of_certificate(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                       const std::vector<CK_OBJECT_HANDLE>& keys,
                                                       const ListedCertificate& certificate) {
  if (keys.empty()) return fail(SignError::of(SignError::Kind::NoSigningKey));
  const auto certificate_id = module.attribute(session, certificate.object, CKA_ID);
  // An empty ID says nothing, and comparing it would pair the certificate with any key whose ID is
  // empty.
  if (certificate_id && *certificate_id && !(*certificate_id)->empty()) {
    for (const CK_OBJECT_HANDLE key : keys) {
      const auto key_id = module.attribute(session, key, CKA_ID);
      if (key_id && *key_id == *certificate_id) return key;
    }
  }
  // A key that does not reveal its modulus counts as no match here, so it can be chosen only by
  // the last step.
  for (const CK_OBJECT_HANDLE key : keys)
    if (key_has_certificate_modulus(module, session, key, certificate.der)) return key;
  return find_signing_key(module, session, keys);
}

// A refused login as the user is told it: a blocked PIN, or a wrong one with the tries the card still
// allows when it says so.
SignError login_error(Pkcs11Module& module, CK_SLOT_ID slot, const Pkcs11Failure& failure) {
  SignError error = map_pkcs11_error(failure);
  if (error.kind() != SignError::Kind::WrongPin) return error;
  // The flags are read after the refused login, so they include the effect of that try. If they
  // cannot be read, the plain error is still right.
  const auto flags = module.token_flags(slot);
  if (!flags) return error;
  // Ordered from worst to mildest, since a token may set several flags at once: with both the
  // final-try and the count-low flag set, the user is told of the one try left.
  if (*flags & CKF_USER_PIN_LOCKED) return SignError::of(SignError::Kind::PinLocked);
  if (*flags & CKF_USER_PIN_FINAL_TRY) return SignError::wrong_pin("resta uma tentativa antes de o PIN ser bloqueado");
  if (*flags & CKF_USER_PIN_COUNT_LOW) return SignError::wrong_pin("restam poucas tentativas antes de o PIN ser bloqueado");
  return error;
}

}  // namespace

Result<std::size_t, SignError> count_card_slots(const CardSettings& settings) {
  auto card = open_card(settings);
  if (!card) {
    if (card.error().kind() == SignError::Kind::NoReader) return std::size_t{0};
    return fail(std::move(card).error());
  }
  // These are the slots left after the token_label filter, so a card with another label is not
  // counted.
  return card->slots().size();
}

Result<std::vector<CertSummary>, SignError> list_card_certificates(const CardSettings& settings) {
  auto card = open_card(settings);
  if (!card) return fail(std::move(card).error());
  auto opened = open_first_slot(*card, CKF_SERIAL_SESSION);
  if (!opened) return fail(std::move(opened).error());
  // Declared after the card, the session is destroyed first and so closes while the module is
  // still loaded.
  const CardSession session(card->module(), *opened);
  auto listed = listed_certificates(card->module(), session.handle());
  if (!listed) return fail(std::move(listed).error());
  std::vector<CertSummary> summaries;
  for (auto& certificate : *listed) summaries.push_back(std::move(certificate.summary));
  return summaries;
}

Result<CardSignature, SignError> sign_digest_with_card(const CardSettings& settings, const std::string& pin,
                                                       const Sha256Digest& digest,
                                                       const std::optional<std::string>& certificate_serial) {
  auto card = open_card(settings);
  if (!card) return fail(std::move(card).error());
  auto opened = open_first_slot(*card, CKF_SERIAL_SESSION | CKF_RW_SESSION);
  if (!opened) return fail(std::move(opened).error());
  Pkcs11Module& module = card->module();
  const CardSession session(module, *opened);
  const CK_SESSION_HANDLE handle = session.handle();

  // This happens before the login, so it sees just the certificates that the card shows without a
  // PIN.
  auto listed = listed_certificates(module, handle);
  if (!listed) return fail(std::move(listed).error());
  // A chosen certificate is judged before the PIN is used; without a choice the signing key, seen
  // only after the login, names its certificate, which is judged before anything is signed.
  auto chosen = listed->end();
  if (certificate_serial) {
    // The serial is compared as text in the form the summary gives it, and the first match wins.
    chosen = std::find_if(listed->begin(), listed->end(),
                          [&](const ListedCertificate& c) { return c.summary.serial == *certificate_serial; });
    if (chosen == listed->end()) return fail(SignError::of(SignError::Kind::NoSigningCertificate));
    if (auto refusal = signer_validity_refusal_now(chosen->der)) return fail(std::move(*refusal));
  }

  std::vector<std::uint8_t> pin_bytes(pin.begin(), pin.end());
  auto logged_in = module.login(handle, pin_bytes);
  // Done before the login result is looked at, so that a refusal wipes the copy too, and before
  // clear, which would set the size to 0. OPENSSL_cleanse is not optimised away as a memset could
  // be.
  OPENSSL_cleanse(pin_bytes.data(), pin_bytes.size());
  pin_bytes.clear();
  if (!logged_in) return fail(login_error(module, card->slots().front(), logged_in.error()));

  // The keys are looked up only now, because a search before the login may not show them.
  auto keys = find_signing_keys(module, handle);
  if (!keys) return fail(std::move(keys).error());
  auto key = chosen != listed->end() ? key_of_certificate(module, handle, *keys, *chosen)
                                     : find_signing_key(module, handle, *keys);
  if (!key) return fail(std::move(key).error());
  std::vector<std::uint8_t> certificate;
  if (chosen != listed->end()) {
    // Copied and not moved, since the chain below still reads this entry from the list.
    certificate = chosen->der;
  } else {
    // certificate_of_key needs object handles, and after the login the card may show certificates
    // that the first listing lacked.
    auto objects = find_certificates(module, handle);
    if (!objects) return fail(std::move(objects).error());
    auto own = certificate_of_key(module, handle, *key, *objects);
    if (!own) return fail(std::move(own).error());
    if (auto refusal = signer_validity_refusal_now(own->der)) return fail(std::move(*refusal));
    certificate = std::move(own->der);
  }
  // A PKCS #1 v1.5 signature covers a DigestInfo that names the hash algorithm, not the bare
  // 32-byte digest.
  auto signature = module.sign_rsa_pkcs(handle, *key, digest_info_sha256(digest));
  if (!signature) return fail(signing_error(signature.error()));
  // The key or the certificate may have been picked by a fallback, so this check is what keeps a
  // mismatched pair from being returned.
  if (!signature_matches_certificate(certificate, digest, *signature))
    return fail(SignError::signing("a assinatura do cartão não corresponde ao certificado"));

  std::vector<std::vector<std::uint8_t>> others;
  for (const auto& listed_certificate : *listed) others.push_back(listed_certificate.der);
  // Must run before the return, which moves the certificate away. The candidates are the
  // certificates listed from the card, and may include the signer's own.
  auto intermediates = chain_intermediates(certificate, others);
  return CardSignature{std::move(signature).value(), std::move(certificate), std::move(intermediates)};
}

}  // namespace tavro::sign
