/*
 * Turns one signature verification into the JSON object sent to the front-end. Fields are copied
 * one by one in a fixed order, and those that may be absent go through a helper that writes null,
 * so the set of keys is the same for every signature.
 */
#include "app/commands/verification_report.hpp"

namespace tavro::app {
namespace {

// Keeps "not known" apart from "false" or an empty text: an optional bool holding false is written
// as false, an empty one as null.
template <typename T>
OrderedJson optional_value(const std::optional<T>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

}  // namespace

OrderedJson verification_report_json(const sign::SignatureVerification& v) {
  using Kind = sign::VerificationStatus::Kind;
  OrderedJson json = OrderedJson::object();
  json["signature_id"] = v.signature_id;
  json["part_name"] = v.part_name;
  // Three outcomes share one key: Valid gives true, Indeterminate gives null, and any other kind
  // gives false. A reader that treats null as false would report an undecided signature as a bad
  // one.
  json["valid"] = v.status.kind == Kind::Indeterminate ? OrderedJson(nullptr) : OrderedJson(v.status.kind == Kind::Valid);
  // A valid signature gets a fixed text, and whatever its status holds as reason is not sent.
  json["reason"] = v.status.kind == Kind::Valid ? std::string("Válida") : v.status.reason;
  json["signed_info_ok"] = optional_value(v.signed_info_ok);
  json["object_digest_ok"] = optional_value(v.object_digest_ok);
  json["cert_valid_at_signing"] = optional_value(v.cert_valid_at_signing);
  json["signing_time"] = optional_value(v.signing_time);
  json["algorithm"] = optional_value(v.algorithm);
  json["signer_name"] = optional_value(v.signer_name);
  json["signer_organization"] = optional_value(v.signer_organization);
  json["cert_valid_from"] = optional_value(v.cert_valid_from);
  json["cert_valid_until"] = optional_value(v.cert_valid_until);
  json["legacy_algorithm"] = v.legacy_algorithm;
  // Converted to unsigned before it is written, so it goes out as a plain number. That conversion
  // is why the helper is not used here.
  json["cert_version"] = v.cert_version ? OrderedJson(static_cast<unsigned>(*v.cert_version)) : OrderedJson(nullptr);
  json["cert_serial_hex"] = optional_value(v.cert_serial_hex);
  json["cert_signature_algorithm"] = optional_value(v.cert_signature_algorithm);
  json["cert_hash_algorithm"] = optional_value(v.cert_hash_algorithm);
  json["issuer_common_name"] = optional_value(v.issuer_common_name);
  json["issuer_organization"] = optional_value(v.issuer_organization);
  json["public_key_algorithm"] = optional_value(v.public_key_algorithm);
  json["public_key_bits"] = optional_value(v.public_key_bits);
  return json;
}

}  // namespace tavro::app
