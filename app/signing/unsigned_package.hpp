#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/signing/temporary_file.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "sign/sign_package.hpp"

namespace tavro::app {

// The document as an unsigned DWFx package beside the output, with what signing it now needs.
struct UnsignedPackage {
  TemporaryFile file;
  std::string signing_time;
  sign::PreparedSignature prepared;
};

// The opening steps of every signing flow: writes the package and prepares its signature at the current
// time. The error is the command's text.
Result<UnsignedPackage, std::string> prepare_unsigned_package(const Document& document,
                                                              const std::filesystem::path& output,
                                                              const std::optional<std::string>& reason);

}  // namespace tavro::app
