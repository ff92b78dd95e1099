/*
 * Exports one unmangled C function that answers a constant table of the signature library's entry
 * points.
 */
#include "sign/sign_module.hpp"

extern "C" __attribute__((visibility("default"))) const tavro::sign::SignModule* tavro_sign_module() {
  using namespace tavro::sign;
  // Filled by position, so the order must follow SignModule's fields. The table lives in the
  // library, and its pointer is valid only while that stays loaded.
  static constexpr SignModule table{&current_utc_timestamp,     &prepare_signature,
                                    &embed_prepared_signature,  &summarize_certificate,
                                    &signer_validity_refusal_now, &signature_matches_certificate,
                                    &count_card_slots,          &list_card_certificates,
                                    &sign_digest_with_card,     &cmd_get_certificate,
                                    &cmd_mobile_sign,           &cmd_validate_otp,
                                    &TrustAnchors::load,        &verify_package_signatures};
  return &table;
}
