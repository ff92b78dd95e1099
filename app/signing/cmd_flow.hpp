#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/signing/cmd_session.hpp"
#include "app/state/signature_info.hpp"
#include "core/model/document.hpp"
#include "core/support/json.hpp"
#include "core/support/result.hpp"
#include "sign/cmd_sign/cmd_client.hpp"

namespace tavro::app {

struct CmdStartRequest {
  std::filesystem::path output;
  std::string phone;
  std::string pin;
  std::optional<std::string> reason;
  std::string app_id;
};

struct CmdStarted {
  std::string process_id;
  OrderedJson certificate;  // as the dialog shows it
  std::shared_ptr<CmdSession> session;
};

// Writes the unsigned package beside the output, fetches the signer's certificate and asks the service
// to sign; the service then sends the code. The error is the command's text.
Result<CmdStarted, std::string> start_cmd_signature(const Document& document, const CmdStartRequest& request,
                                                    const sign::CmdService& service);

// Sends the code and embeds the returned signature, renaming the signed package over the output. The
// signature is refused when the package changed since the start or the value does not verify under the
// service's certificate.
Result<SignatureInfo, std::string> complete_cmd_signature(const CmdSession& session, const std::string& process_id,
                                                          const std::string& otp, const std::string& app_id,
                                                          const sign::CmdService& service);

}  // namespace tavro::app
