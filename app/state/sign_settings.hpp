#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sign/cmd_sign/cmd_client.hpp"
#include "sign/pkcs11_sign/card_access.hpp"

namespace tavro::app {

// Settings of the signature commands.
struct SignSettings {
  // Root certificates (PEM or DER files) trusted besides the system's, such as the Portuguese state's
  // roots, which the system store does not carry.
  std::optional<std::filesystem::path> trust_anchor_folder;

  // The card middleware's PKCS#11 module, tried in order, and the token label that selects a card (unset:
  // any token).
  std::vector<std::filesystem::path> pkcs11_modules = default_pkcs11_modules();
  std::optional<std::string> pkcs11_token_label;

  // The mobile-key service: the endpoints of the two environments, the namespace both speak, a CA file
  // trusted instead of the system roots (unset: the system's) and the time limit of one exchange.
  std::string cmd_production_endpoint = "https://cmd.autenticacao.gov.pt/mobileKey/services/CMDSignature";
  std::string cmd_preproduction_endpoint = "https://preprod.cmd.autenticacao.gov.pt/mobileKey/services/CMDSignature";
  std::string cmd_service_namespace = "http://cmd.autenticacao.gov.pt/mobileKey/services/";
  std::optional<std::filesystem::path> cmd_ca_file;
  std::chrono::milliseconds cmd_timeout = sign::kCmdTimeout;

  sign::CardSettings card() const { return {pkcs11_modules, pkcs11_token_label}; }
  sign::CmdService cmd_service(bool staging) const {
    return {staging ? cmd_preproduction_endpoint : cmd_production_endpoint, cmd_service_namespace, cmd_ca_file,
            cmd_timeout};
  }

  // The middleware's module name in the system's library folders.
  static std::vector<std::filesystem::path> default_pkcs11_modules();

  // From the environment: TAVRO_TRUST_ANCHORS names the trust folder, TAVRO_PKCS11_MODULE the module
  // (replacing the default list), TAVRO_PKCS11_TOKEN_LABEL the token, TAVRO_CMD_PRODUCTION_ENDPOINT,
  // TAVRO_CMD_PREPRODUCTION_ENDPOINT and TAVRO_CMD_CA_FILE the service.
  static SignSettings from_environment();
};

}  // namespace tavro::app
