#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "sign/cmd_sign/soap_answer.hpp"
#include "sign/sign_error.hpp"

namespace tavro::sign {

// The whole exchange with the mobile-key service, connecting included, ends by then.
inline constexpr std::chrono::milliseconds kCmdTimeout{30'000};

// Where one call of the mobile-key service goes.
struct CmdService {
  std::string endpoint;           // an https:// address
  std::string service_namespace;  // bound to the prefix cmd in every envelope
  std::optional<std::filesystem::path> ca_file;  // trusted instead of the system's roots when set
  std::chrono::milliseconds timeout = kCmdTimeout;
};

// One POST of the envelope over HTTPS (certificate and host checked, no redirects); the answer's body
// whatever its status, or CmdNetwork.
Result<std::string, SignError> cmd_soap_call(const CmdService& service, const std::string& envelope);

// An answer body read as XML; Cmd ("Resposta CMD não é XML válido: …") when it is not.
Result<SoapAnswer, SignError> read_cmd_answer(std::string_view body);

// The request envelopes, laid out line by line with their values escaped.
std::string get_certificate_envelope(const std::string& service_namespace, const std::string& app_id,
                                     const std::string& phone);
std::string mobile_sign_envelope(const std::string& service_namespace, const std::string& app_id,
                                 const std::string& phone, const std::string& pin, const std::string& hash_base64);
std::string validate_otp_envelope(const std::string& service_namespace, const std::string& app_id,
                                  const std::string& process_id, const std::string& otp);

// The signer's certificate as the service gives it: base64 DER, or PEM with the chain after it.
struct CmdCertificate {
  std::vector<std::uint8_t> der;
  std::vector<std::vector<std::uint8_t>> intermediates;  // of its chain, from its issuer up, root left out
};
Result<CmdCertificate, SignError> cmd_get_certificate(const CmdService& service, const std::string& app_id,
                                                      const std::string& phone);
// Asks the service to sign the hash; it sends the one-time code to the phone. Answers the process id.
Result<std::string, SignError> cmd_mobile_sign(const CmdService& service, const std::string& app_id,
                                               const std::string& phone, const std::string& pin,
                                               const std::string& hash_base64);
// The signature value for the process, once the code is accepted.
Result<std::vector<std::uint8_t>, SignError> cmd_validate_otp(const CmdService& service, const std::string& app_id,
                                                              const std::string& process_id, const std::string& otp);

}  // namespace tavro::sign
