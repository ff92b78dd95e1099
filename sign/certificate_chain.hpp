#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tavro::sign {

// The intermediates of the signer's chain found among the candidates (DER), from the signer's issuer
// upwards: each the issuer of the one before, ending before a self-signed root or where the candidates
// run out. Candidates that are not on the path are left out.
std::vector<std::vector<std::uint8_t>> chain_intermediates(std::span<const std::uint8_t> signer_der,
                                                           const std::vector<std::vector<std::uint8_t>>& candidates);

}  // namespace tavro::sign
