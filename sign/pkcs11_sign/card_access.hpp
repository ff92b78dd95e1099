#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sign/pkcs11_sign/pkcs11_client.hpp"
#include "sign/sign_error.hpp"

namespace tavro::sign {

// Where the card middleware's module is looked for, and which tokens count as cards.
struct CardSettings {
  std::vector<std::filesystem::path> module_locations;  // the first that exists is loaded
  std::optional<std::string> token_label;               // when set, only tokens with this label
};

// An initialised module and its slots that hold a card. One card command at a time: the process-wide
// card lock is held from loading the module until it is finalized and unloaded, since a second
// C_Initialize is refused and a C_Finalize ends every other session.
class CardContext {
 public:
  Pkcs11Module& module() { return *module_; }
  const std::vector<CK_SLOT_ID>& slots() const { return slots_; }

 private:
  friend Result<CardContext, SignError> open_card(const CardSettings& settings);
  CardContext(std::unique_lock<std::mutex> lock, std::shared_ptr<Pkcs11Module> module)
      : lock_(std::move(lock)), module_(std::move(module)) {}

  std::unique_lock<std::mutex> lock_;  // released after the module is gone
  std::shared_ptr<Pkcs11Module> module_;
  std::vector<CK_SLOT_ID> slots_;
};

// Loads the first module location that exists (MiddlewareNotFound when none does), initialises it and
// lists the slots with a token; every failure goes through map_pkcs11_error.
Result<CardContext, SignError> open_card(const CardSettings& settings);

SignError map_pkcs11_error(const Pkcs11Failure& failure);
SignError pkcs11_error(const Pkcs11Failure& failure);
SignError signing_error(const Pkcs11Failure& failure);

// A session that is closed when it goes.
class CardSession {
 public:
  CardSession(Pkcs11Module& module, CK_SESSION_HANDLE handle) : module_(&module), handle_(handle) {}
  ~CardSession() { module_->close_session(handle_); }
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;
  CK_SESSION_HANDLE handle() const { return handle_; }

 private:
  Pkcs11Module* module_;
  CK_SESSION_HANDLE handle_;
};

// Private keys that may sign, and certificate objects, in the card's order.
Result<std::vector<CK_OBJECT_HANDLE>, SignError> find_signing_keys(Pkcs11Module& module, CK_SESSION_HANDLE session);
Result<std::vector<CK_OBJECT_HANDLE>, SignError> find_certificates(Pkcs11Module& module, CK_SESSION_HANDLE session);

// The first key whose lower-cased label holds "sign" but not "auth", else the last key.
Result<CK_OBJECT_HANDLE, SignError> find_signing_key(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                     const std::vector<CK_OBJECT_HANDLE>& keys);
// The DER value of the first certificate object that has a non-empty one.
Result<std::vector<std::uint8_t>, SignError> read_card_certificate(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                                   const std::vector<CK_OBJECT_HANDLE>& certificates);
// The certificate of the key: the one with the key's CKA_ID, else the one whose RSA modulus is the key's,
// else as read_card_certificate chooses. Answers the object's position in the list with its value.
// Whether the key's CKA_MODULUS is the RSA modulus of the certificate.
bool key_has_certificate_modulus(Pkcs11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                                 std::span<const std::uint8_t> certificate_der);
struct KeyCertificate {
  std::size_t index = 0;
  std::vector<std::uint8_t> der;
};
Result<KeyCertificate, SignError> certificate_of_key(Pkcs11Module& module, CK_SESSION_HANDLE session,
                                                     CK_OBJECT_HANDLE key,
                                                     const std::vector<CK_OBJECT_HANDLE>& certificates);

}  // namespace tavro::sign
