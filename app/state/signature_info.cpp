#include "app/state/signature_info.hpp"

namespace tavro::app {
namespace {

OrderedJson optional_text(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

}  // namespace

SignatureInfo signature_info_from_package(const PackageSignature& signature) {
  return {
      .signer_name = signature.signer_name,
      .organization = signature.organization,
      .timestamp = signature.signing_time,
      .valid = signature.verified.value_or(false),
      .validity_reason = std::nullopt,
      .cert_valid_from = signature.cert_valid_from,
      .cert_valid_until = signature.cert_valid_until,
      .algorithm = signature.algorithm,
  };
}

OrderedJson signature_info_to_json(const SignatureInfo& info) {
  OrderedJson json = OrderedJson::object();
  json["signer_name"] = optional_text(info.signer_name);
  json["organization"] = optional_text(info.organization);
  json["timestamp"] = optional_text(info.timestamp);
  json["valid"] = info.valid;
  json["validity_reason"] = optional_text(info.validity_reason);
  json["cert_valid_from"] = optional_text(info.cert_valid_from);
  json["cert_valid_until"] = optional_text(info.cert_valid_until);
  json["algorithm"] = optional_text(info.algorithm);
  return json;
}

}  // namespace tavro::app
