#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <openssl/x509.h>

#include "sign/verify/signature_verification.hpp"

namespace tavro::sign {

// Copies who signed, who issued, validity, version, serial, algorithms and key size into the result.
void certificate_details(const X509* certificate, SignatureVerification& result);

// The trimmed value after the first key ("CN=", "O=", ASCII case ignored) that starts the text or
// follows a space or comma, up to the next comma; empty values are passed over.
std::optional<std::string> find_dn_attribute(std::string_view name_text, std::string_view key);

}  // namespace tavro::sign
