#pragma once

#include "app/shell/core/shell_config.hpp"
#include "core/support/result.hpp"

namespace tavro::shell {

// The whole built-in configuration, with the embedded front-end.
Result<ShellConfig, std::string> build_context();

}  // namespace tavro::shell
