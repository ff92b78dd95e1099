/*
 * Starts from the default signature settings and lets environment variables override single
 * fields; an unset or empty variable leaves the default in place.
 */
#include "app/state/sign_settings.hpp"

#include <cstdlib>

namespace tavro::app {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset, so it cannot replace an endpoint with empty text.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::vector<std::filesystem::path> SignSettings::default_pkcs11_modules() {
  std::vector<std::filesystem::path> modules;
  // One candidate per folder, in this order, without checking that the file exists.
  for (const char* folder : {"/usr/local/lib", "/usr/lib", "/usr/lib64", "/usr/lib/x86_64-linux-gnu",
                             "/usr/lib/aarch64-linux-gnu"})
    modules.push_back(std::filesystem::path(folder) / "libpteidpkcs11.so");
  return modules;
}

SignSettings SignSettings::from_environment() {
  SignSettings settings;
  if (auto folder = environment("TAVRO_TRUST_ANCHORS")) settings.trust_anchor_folder = *folder;
  // The one-element list replaces the defaults, so the system folders are no fallback.
  if (auto module = environment("TAVRO_PKCS11_MODULE")) settings.pkcs11_modules = {*module};
  // Needs no check: the field is itself optional, and unset means any token.
  settings.pkcs11_token_label = environment("TAVRO_PKCS11_TOKEN_LABEL");
  if (auto endpoint = environment("TAVRO_CMD_PRODUCTION_ENDPOINT")) settings.cmd_production_endpoint = *endpoint;
  if (auto endpoint = environment("TAVRO_CMD_PREPRODUCTION_ENDPOINT")) settings.cmd_preproduction_endpoint = *endpoint;
  if (auto file = environment("TAVRO_CMD_CA_FILE")) settings.cmd_ca_file = *file;
  return settings;
}

}  // namespace tavro::app
