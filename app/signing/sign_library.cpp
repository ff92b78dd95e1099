#include "app/signing/sign_library.hpp"

#include "core/support/module_loader.hpp"

// Present when the program links the signature library itself.
extern "C" const tavro::sign::SignModule* tavro_sign_module() __attribute__((weak));

namespace tavro::app {

Result<const sign::SignModule*, std::string> sign_library() {
  return module_table<sign::SignModule>(tavro_sign_module, sign::kSignModuleFile, sign::kSignModuleEntry);
}

}  // namespace tavro::app
