/*
 * Builds the shell configuration, and refuses it when its update key does not parse or no asset is
 * embedded.
 */
#include "app/shell/assets/build_context.hpp"

#include "app/shell/assets/embedded_assets.hpp"
#include "app/shell/core/minisign.hpp"

namespace tavro::shell {

Result<ShellConfig, std::string> build_context() {
  ShellConfig config = make_shell_config(embedded_assets());
  // The parsed key serves only this check and is not stored.
  if (auto key = parse_minisign_public_key(config.updater.public_key); !key)
    return fail("update public key: " + key.error());
  if (config.assets.empty()) return fail(std::string("no embedded front-end"));
  return config;
}

}  // namespace tavro::shell
