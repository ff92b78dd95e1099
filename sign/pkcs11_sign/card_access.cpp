/*
 * Opens the card middleware under a process-wide lock and finds keys and certificates on a card,
 * matching the one to the other. open_card yields a CardContext, whose module then opens the
 * session that the search functions need. find_signing_keys and find_certificates give lists of
 * handles, from which find_signing_key, read_card_certificate and certificate_of_key choose.
 * Failures of the module become SignError values: map_pkcs11_error picks a specific kind where it
 * knows the return value, while the others just carry the text on.
 */
#include "sign/pkcs11_sign/card_access.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <system_error>

#include "core/support/lower_case.hpp"
#include "sign/x509_support.hpp"

namespace tavro::sign {
namespace {

// A function-local static gives one mutex for the process. It is not recursive, so a thread that
// still holds a CardContext must not call open_card again.
std::mutex& card_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::filesystem::path> first_existing(const std::vector<std::filesystem::path>& locations) {
  for (const auto& location : locations) {
    // With an error_code, exists does not throw: a location that cannot be examined counts as
    // missing and the next one is tried.
    std::error_code error;
    if (std::filesystem::exists(location, error)) return location;
  }
  return std::nullopt;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The RSA modulus of a certificate's public key, big-endian without leading zeros.
std::optional<std::vector<std::uint8_t>> certificate_modulus(std::span<const std::uint8_t> der) {
  const ParsedCertificate parsed = parse_certificate_der(der);
  if (!parsed.certificate) return std::nullopt;
  // The get0 call lends the key, which stays owned by the certificate and must not be freed here.
  EVP_PKEY* key = X509_get0_pubkey(parsed.certificate.get());
  // The pointer must start as null for OpenSSL to allocate the number, which BN_free releases
  // below. A key that is not RSA has no such parameter and gives nullopt.
  BIGNUM* modulus = nullptr;
  if (!key || EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &modulus) != 1) return std::nullopt;
  // BN_num_bytes counts only significant bytes, so a 2048-bit modulus takes 256 and needs no
  // trimming.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BN_num_bytes(modulus)));
  BN_bn2bin(modulus, bytes.data());
  BN_free(modulus);
  return bytes;
}

// Lets a card's modulus be compared with certificate_modulus: 00 C1 05 becomes C1 05, and a value
// of zeros alone becomes empty.
std::vector<std::uint8_t> without_leading_zeros(std::vector<std::uint8_t> bytes) {
  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(zeros));
  return bytes;
}

Result<std::vector<CK_OBJECT_HANDLE>, SignError> find_class(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                            CK_OBJECT_CLASS object_class, bool signing) {
  CK_BBOOL yes = CK_TRUE;
  // CKA_SIGN comes second so that a span of one attribute searches by class alone. The entries
  // point to locals, which live until the search returns.
  CK_ATTRIBUTE match[] = {{CKA_CLASS, &object_class, sizeof object_class}, {CKA_SIGN, &yes, sizeof yes}};
  auto found = module.find_objects(session, std::span<CK_ATTRIBUTE>(match, signing ? 2 : 1));
  if (!found) return fail(pkcs11_error(found.error()));
  return std::move(found).value();
}

}  // namespace

// Return values that are not listed here, and failures of other kinds, fall through to a Pkcs11
// error that keeps the failure's text.
SignError map_pkcs11_error(const Pkcs11Failure& failure) {
  using Kind = SignError::Kind;
  if (failure.kind == Pkcs11Failure::Kind::LoadFailed) return SignError::of(Kind::MiddlewareNotFound);
  if (failure.kind == Pkcs11Failure::Kind::ReturnValue) {
    if (failure.rv == CKR_PIN_INCORRECT || failure.rv == CKR_PIN_INVALID) return SignError::of(Kind::WrongPin);
    if (failure.rv == CKR_TOKEN_NOT_PRESENT || failure.rv == CKR_SLOT_ID_INVALID || failure.rv == CKR_DEVICE_REMOVED)
      return SignError::of(Kind::NoCard);
    if (failure.rv == CKR_PIN_LOCKED) return SignError::of(Kind::PinLocked);
    if (failure.rv == CKR_TOKEN_NOT_RECOGNIZED) return SignError::of(Kind::UnknownCard);
  }
  return pkcs11_error(failure);
}

SignError pkcs11_error(const Pkcs11Failure& failure) { return SignError::of(SignError::Kind::Pkcs11, failure.text); }

SignError signing_error(const Pkcs11Failure& failure) { return SignError::signing(failure.text); }

Result<CardContext, SignError> open_card(const CardSettings& settings) {
  // The lock is taken before the module is loaded and moves into the context below, so a failure
  // on the way releases it.
  std::unique_lock lock(card_mutex());
  const auto location = first_existing(settings.module_locations);
  if (!location) return fail(SignError::of(SignError::Kind::MiddlewareNotFound));
  auto module = Pkcs11Module::load(*location);
  if (!module) return fail(map_pkcs11_error(module.error()));
  // From here on the context owns both module and lock, and an early return destroys the module
  // before it lets go of the lock.
  CardContext card(std::move(lock), std::move(module).value());
  if (auto initialized = card.module().initialize(); !initialized) return fail(map_pkcs11_error(initialized.error()));
  auto slots = card.module().slots_with_token();
  if (!slots) return fail(map_pkcs11_error(slots.error()));
  // No matching slot is not an error here: the context then has an empty list, which callers must
  // check. A label that cannot be read fails the whole call, even if another slot would match.
  for (const CK_SLOT_ID slot : *slots) {
    if (settings.token_label) {
      auto label = card.module().token_label(slot);
      if (!label) return fail(map_pkcs11_error(label.error()));
      if (*label != *settings.token_label) continue;
    }
    card.slots_.push_back(slot);
  }
  return card;
}

// PKCS #11 hides private objects until the user logs in, so before a login this list can be empty
// although the card has keys.
Result<std::vector<CK_OBJECT_HANDLE>, SignError> find_signing_keys(Pkcs11Module& module, CK_SESSION_HANDLE session) {
  return find_class(module, session, CKO_PRIVATE_KEY, true);
}

Result<std::vector<CK_OBJECT_HANDLE>, SignError> find_certificates(Pkcs11Module& module, CK_SESSION_HANDLE session) {
  return find_class(module, session, CKO_CERTIFICATE, false);
}

Result<CK_OBJECT_HANDLE, SignError> find_signing_key(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                     const std::vector<CK_OBJECT_HANDLE>& keys) {
  if (keys.empty()) return fail(SignError::of(SignError::Kind::NoSigningKey));
  for (const CK_OBJECT_HANDLE key : keys) {
    auto label = module.attribute(session, key, CKA_LABEL);
    // A key whose label is missing or cannot be read is passed over, but it can still be the
    // answer as the last key.
    if (!label || !*label) continue;
    const std::string text = unicode_lower(text_of(**label));
    // The second test rules out labels that hold both words, such as "Authentication signing key".
    if (text.find("sign") != std::string::npos && text.find("auth") == std::string::npos) return key;
  }
  return keys.back();
}

Result<std::vector<std::uint8_t>, SignError> read_card_certificate(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                                   const std::vector<CK_OBJECT_HANDLE>& certificates) {
  for (const CK_OBJECT_HANDLE object : certificates) {
    auto value = module.attribute(session, object, CKA_VALUE);
    // A failed read is treated like a missing value, so one bad object does not hide the
    // certificates after it.
    if (value && *value && !(*value)->empty()) return std::move(**value);
  }
  return fail(SignError::of(SignError::Kind::NoSigningCertificate));
}

bool key_has_certificate_modulus(Pkcs11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                                 std::span<const std::uint8_t> certificate_der) {
  const auto key_modulus = module.attribute(session, key, CKA_MODULUS);
  if (!key_modulus || !*key_modulus) return false;
  // An absent optional never equals a vector, so a certificate that cannot be parsed or has no RSA
  // key gives false.
  return certificate_modulus(certificate_der) == without_leading_zeros(**key_modulus);
}

Result<KeyCertificate, SignError> certificate_of_key(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                     CK_OBJECT_HANDLE key,
                                                     const std::vector<CK_OBJECT_HANDLE>& certificates) {
  struct Candidate {
    // Position in the caller's list, not among the candidates: if object 0 has no value, the first
    // candidate has index 1.
    std::size_t index;
    std::vector<std::uint8_t> der;
    std::optional<std::vector<std::uint8_t>> id;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < certificates.size(); ++i) {
    auto value = module.attribute(session, certificates[i], CKA_VALUE);
    if (!value || !*value || (*value)->empty()) continue;
    auto id = module.attribute(session, certificates[i], CKA_ID);
    candidates.push_back({i, std::move(**value), id ? std::move(*id) : std::nullopt});
  }
  if (candidates.empty()) return fail(SignError::of(SignError::Kind::NoSigningCertificate));

  const auto key_id = module.attribute(session, key, CKA_ID);
  // An empty key ID is ignored, as it would match any certificate whose ID is empty too. A
  // candidate without an ID never matches.
  if (key_id && *key_id && !(*key_id)->empty()) {
    for (auto& candidate : candidates)
      if (candidate.id == **key_id) return KeyCertificate{candidate.index, std::move(candidate.der)};
  }
  // Reached when no ID settled it; the modulus identifies the key pair itself, at the cost of
  // parsing each candidate up to the match.
  const auto key_modulus = module.attribute(session, key, CKA_MODULUS);
  if (key_modulus && *key_modulus) {
    const auto modulus = without_leading_zeros(**key_modulus);
    for (auto& candidate : candidates)
      if (certificate_modulus(candidate.der) == modulus) return KeyCertificate{candidate.index, std::move(candidate.der)};
  }
  // Nothing linked key and certificate, so this is a guess; a caller that signs has to check the
  // signature against it.
  return KeyCertificate{candidates.front().index, std::move(candidates.front().der)};
}

}  // namespace tavro::sign
