#pragma once

#include <string>

#include "core/support/result.hpp"
#include "sign/cmd_sign/cmd_client.hpp"
#include "sign/sign_error.hpp"

namespace tavro::sign {

// cmd_soap_call's work over libcurl, inside the mobile-key network module.
Result<std::string, SignError> post_soap_envelope(const CmdService& service, const std::string& envelope);

}  // namespace tavro::sign
