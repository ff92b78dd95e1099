#pragma once

#include <string>

#include "app/state/signature_info.hpp"
#include "core/support/json.hpp"
#include "sign/pkcs11_sign/certificate_summary.hpp"

namespace tavro::app {

// The certificate as the signing dialog shows it: label, subject, issuer, serial, validity, qualified,
// and the subject's organization read from the name's fields (null when it has none).
OrderedJson certificate_info_json(const sign::CertSummary& summary);

// The answer of a signing command: the signer and issuer organization of the certificate, the signing
// time written into the signature.
SignatureInfo signature_info_of(const sign::CertSummary& summary, const std::string& signing_time);

}  // namespace tavro::app
