#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/support/result.hpp"
#include "sign/sign_error.hpp"

namespace tavro::sign {

// Writes the package at source, with the signature document and the signer's certificate added as OPC
// digital-signature parts, to output (which may be source). The new archive is written beside output
// and renamed over it only when complete: on failure output is as it was, or absent if it was.
Result<Unit, SignError> embed_opc_signature(const std::filesystem::path& source, const std::filesystem::path& output,
                                            const std::string& signature_xml,
                                            std::span<const std::uint8_t> certificate_der);

// The same, in place.
inline Result<Unit, SignError> embed_opc_signature(const std::filesystem::path& package,
                                                   const std::string& signature_xml,
                                                   std::span<const std::uint8_t> certificate_der) {
  return embed_opc_signature(package, package, signature_xml, certificate_der);
}

}  // namespace tavro::sign
