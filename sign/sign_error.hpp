#pragma once

#include <string>
#include <system_error>

namespace tavro::sign {

// The error of every operation of the signature component; message() is its Portuguese display form.
class SignError {
 public:
  enum class Kind {
    MiddlewareNotFound,
    NoReader,
    NoCard,
    WrongPin,
    NoSigningCertificate,
    NoSigningKey,
    Pkcs11,
    Signing,
    XmlDsig,
    OpcEmbed,
    Io,
    Zip,
    InvalidCertificate,
    Cmd,
    CmdNetwork,
    PinLocked,
    UnknownCard,
  };

  static SignError of(Kind kind, std::string detail = {}) { return {kind, std::move(detail)}; }
  static SignError io(const std::error_code& error) { return {Kind::Io, error.message()}; }
  static SignError io(std::string detail) { return {Kind::Io, std::move(detail)}; }
  static SignError zip(std::string detail) { return {Kind::Zip, std::move(detail)}; }
  static SignError opc_embed(std::string detail) { return {Kind::OpcEmbed, std::move(detail)}; }
  static SignError signing(std::string detail) { return {Kind::Signing, std::move(detail)}; }
  // A wrong PIN; the detail says how many tries the card still allows, when it says so.
  static SignError wrong_pin(std::string tries_left) { return {Kind::WrongPin, std::move(tries_left)}; }
  static SignError invalid_certificate(std::string detail) {
    return {Kind::InvalidCertificate, std::move(detail)};
  }

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  std::string message() const;

 private:
  SignError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace tavro::sign
