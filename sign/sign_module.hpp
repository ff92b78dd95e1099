#pragma once

#include "sign/cmd_sign/cmd_client.hpp"
#include "sign/pkcs11_sign/card_signing.hpp"
#include "sign/pkcs11_sign/certificate_summary.hpp"
#include "sign/sign_package.hpp"
#include "sign/signature_value_check.hpp"
#include "sign/signer_validity.hpp"
#include "sign/utc_timestamp.hpp"
#include "sign/verify/trust_anchors.hpp"
#include "sign/verify/verify_package.hpp"

namespace tavro::sign {

// The signature library's entry points, in a module opened with the first signing or verifying command
// (it brings libxml2 and ICU). The module exports one C function, kSignModuleEntry, that answers this
// table. The error and name texts (SignError, distinguished names) are linked into the programs.
struct SignModule {
  decltype(&current_utc_timestamp) utc_timestamp;
  decltype(&prepare_signature) prepare;
  decltype(&embed_prepared_signature) embed;
  decltype(&summarize_certificate) summarize;
  decltype(&signer_validity_refusal_now) validity_refusal;
  decltype(&signature_matches_certificate) matches_certificate;
  decltype(&count_card_slots) card_slots;
  decltype(&list_card_certificates) card_certificates;
  decltype(&sign_digest_with_card) sign_with_card;
  decltype(&cmd_get_certificate) cmd_certificate;
  decltype(&cmd_mobile_sign) cmd_sign;
  decltype(&cmd_validate_otp) cmd_validate;
  decltype(&TrustAnchors::load) trust_anchors;
  decltype(&verify_package_signatures) verify_package;
};

inline constexpr const char* kSignModuleFile = "libtavro_sign.so";
inline constexpr const char* kSignModuleEntry = "tavro_sign_module";

}  // namespace tavro::sign
