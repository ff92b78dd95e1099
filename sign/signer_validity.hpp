#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sign/sign_error.hpp"

namespace tavro::sign {

// Why a signer certificate may not sign at the time given (Unix seconds): it cannot be read, it has
// expired ("certificado expirado em …") or its validity has not begun ("certificado ainda não válido …").
// Absent when it may sign.
std::optional<SignError> signer_validity_refusal(std::span<const std::uint8_t> der, std::int64_t now);

// The same at the current time.
std::optional<SignError> signer_validity_refusal_now(std::span<const std::uint8_t> der);

}  // namespace tavro::sign
