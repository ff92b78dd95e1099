#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/signing/temporary_file.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "sign/sign_module.hpp"

namespace tavro::app {

// The document as an unsigned DWFx package beside the output, with what signing it now needs.
struct UnsignedPackage {
  TemporaryFile file;
  std::string signing_time;
  sign::PreparedSignature prepared;
};

// The opening steps of every signing flow: writes the package and prepares its signature at the current
// time through the signature library. The error is the command's text.
Result<UnsignedPackage, std::string> prepare_unsigned_package(const sign::SignModule& library, const Document& document,
                                                              const std::filesystem::path& output,
                                                              const std::optional<std::string>& reason);

}  // namespace tavro::app
