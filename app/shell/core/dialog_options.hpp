#pragma once

#include <optional>
#include <string>

#include "core/support/json.hpp"

namespace tavro::shell {

// Checks the types of a page's file-dialog options before any dialog sees them: an object whose
// multiple is a boolean, title and defaultPath texts, and filters a list of {name: text,
// extensions: [text, ...]}; every key may be absent. The error names the first value that misfits.
std::optional<std::string> dialog_options_error(const Json& options);

}  // namespace tavro::shell
