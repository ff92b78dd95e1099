/*
 * Builds the policy as one fixed text in which only script-src varies.
 */
#include "app/shell/core/content_policy.hpp"

namespace tavro::shell {

std::string content_security_policy(std::string_view script_hashes) {
  std::string scripts = "script-src 'self'";
  // With no hashes script-src stays at 'self', which blocks inline scripts; inline styles remain
  // allowed.
  if (!script_hashes.empty()) scripts += " " + std::string(script_hashes);
  return "default-src 'self'; " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data: blob:;"
         " connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none';"
         " frame-ancestors 'none'";
}

}  // namespace tavro::shell
