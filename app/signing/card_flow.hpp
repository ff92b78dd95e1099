#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/state/signature_info.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "sign/pkcs11_sign/card_access.hpp"

namespace tavro::app {

struct CardSigningRequest {
  std::filesystem::path output;
  std::string pin;
  std::optional<std::string> reason;
  std::optional<std::string> certificate_serial;  // of the certificate the user chose (decimal)
};

// Writes the document as a DWFx package beside the output, signs it with the card and renames the
// signed package over the output; on any failure the output is untouched and the unsigned file removed.
// The error is the command's text.
Result<SignatureInfo, std::string> sign_document_with_card(const Document& document,
                                                           const CardSigningRequest& request,
                                                           const sign::CardSettings& settings);

}  // namespace tavro::app
