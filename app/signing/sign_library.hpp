#pragma once

#include <string>

#include "core/support/result.hpp"
#include "sign/sign_module.hpp"

namespace tavro::app {

// The signature library, opened with the first command that signs or verifies; the error is the
// module loader's text.
Result<const sign::SignModule*, std::string> sign_library();

}  // namespace tavro::app
