/*
 * Climbs from the signer to its issuer, then to that issuer's own, picking each from an unordered
 * pool and answering the DER bytes of those picked.
 */
#include "sign/certificate_chain.hpp"

#include <openssl/x509v3.h>

#include "sign/x509_support.hpp"

namespace tavro::sign {

std::vector<std::vector<std::uint8_t>> chain_intermediates(std::span<const std::uint8_t> signer_der,
                                                           const std::vector<std::vector<std::uint8_t>>& candidates) {
  ParsedCertificate signer = parse_certificate_der(signer_der);
  if (!signer.certificate) return {};
  std::vector<X509Ptr> parsed;
  // A candidate that fails to parse leaves a null entry, so index i still means candidates[i].
  for (const auto& der : candidates) parsed.push_back(parse_certificate_der(der).certificate);

  std::vector<std::vector<std::uint8_t>> chain;
  std::vector<bool> used(parsed.size(), false);
  X509* current = signer.certificate.get();
  // Each step takes one unused candidate, so the walk ends.
  for (bool found = true; found;) {
    found = false;
    // Each step searches from the start again: for candidates {root, B, A} and a signer issued by
    // A, the steps take A, then B, then stop at the root, giving {A, B}.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      X509* issuer = parsed[i].get();
      if (used[i] || !issuer || X509_cmp(issuer, current) == 0 || X509_check_issued(issuer, current) != X509_V_OK)
        continue;
      used[i] = true;
      if (X509_check_issued(issuer, issuer) == X509_V_OK) return chain;  // the root: the verifier's to trust
      chain.push_back(candidates[i]);
      current = issuer;
      found = true;
      break;
    }
  }
  return chain;
}

}  // namespace tavro::sign
