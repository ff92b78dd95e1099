#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/support/result.hpp"
#include "sign/sign_error.hpp"

typedef struct X509_name_st X509_NAME;

namespace tavro::sign {

// What the signing commands show of a signer's certificate.
struct CertSummary {
  std::string common_name;  // the subject's first commonName, else the caller's default name
  std::optional<std::string> organization;  // the subject's first organizationName
  std::string subject;
  std::string issuer;
  std::string serial;  // decimal
  std::string not_before;
  std::string not_after;
  std::string der_base64;  // of the whole input
  bool non_repudiation = false;
  bool operator==(const CertSummary&) const = default;
};

Result<CertSummary, SignError> summarize_certificate(std::span<const std::uint8_t> der,
                                                     const std::string& default_name);

// A name as one line: relative names in stored order joined by ", ", the values of a multi-valued one by
// " + ", each "name=value" unquoted; "<X509Error: Invalid X.509 name>" when a value cannot be decoded.
std::string name_text(const X509_NAME* name);

}  // namespace tavro::sign
