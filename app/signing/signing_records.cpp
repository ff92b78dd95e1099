/*
 * Turns a certificate summary into the two records the signing commands return, one JSON for the
 * dialog and one for the finished signature.
 */
#include "app/signing/signing_records.hpp"

#include "sign/distinguished_name.hpp"

namespace tavro::app {

OrderedJson certificate_info_json(const sign::CertSummary& summary) {
  OrderedJson info = OrderedJson::object();
  info["label"] = summary.common_name;
  info["subject"] = summary.subject;
  info["issuer"] = summary.issuer;
  info["serial"] = summary.serial;
  info["valid_from"] = summary.not_before;
  info["valid_until"] = summary.not_after;
  info["is_qualified"] = summary.non_repudiation;
  // The key is present even without an organization, holding null.
  info["signer_organization"] = summary.organization ? OrderedJson(*summary.organization) : OrderedJson(nullptr);
  return info;
}

SignatureInfo signature_info_of(const sign::CertSummary& summary, const std::string& signing_time) {
  SignatureInfo info;
  info.signer_name = summary.common_name;
  // Taken from the issuer's name, unlike signer_organization above, which uses the summary's own
  // organization field.
  info.organization = sign::dn_organization(summary.issuer);
  info.timestamp = signing_time;
  // Set without a check here; both signing flows call this only after embedding succeeded.
  info.valid = true;
  info.cert_valid_from = summary.not_before;
  info.cert_valid_until = summary.not_after;
  info.algorithm = "RSA-SHA256";
  return info;
}

}  // namespace tavro::app
