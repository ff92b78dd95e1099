/*
 * Maps a package's signature record to the summary, and the summary to JSON, field by field;
 * absent texts stay absent until they are written as null.
 */
#include "app/state/signature_info.hpp"

namespace tavro::app {

SignatureInfo signature_info_from_package(const PackageSignature& signature) {
  // A signature without a verification result reads as not valid, just like a failed one, and the
  // empty validity_reason does not tell them apart.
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
  // The ordered object keeps insertion order, so the order of these assignments is the order of
  // the keys.
  OrderedJson json = OrderedJson::object();
  json["signer_name"] = text_or_null(info.signer_name);
  json["organization"] = text_or_null(info.organization);
  json["timestamp"] = text_or_null(info.timestamp);
  json["valid"] = info.valid;
  json["validity_reason"] = text_or_null(info.validity_reason);
  json["cert_valid_from"] = text_or_null(info.cert_valid_from);
  json["cert_valid_until"] = text_or_null(info.cert_valid_until);
  json["algorithm"] = text_or_null(info.algorithm);
  return json;
}

}  // namespace tavro::app
