#pragma once

#include <openssl/x509.h>

#include "sign/verify/signature_verification.hpp"

namespace tavro::sign {

// Copies who signed, who issued, validity, version, serial, algorithms and key size into the result,
// replacing those of a certificate copied before.
void certificate_details(const X509* certificate, SignatureVerification& result);

}  // namespace tavro::sign
