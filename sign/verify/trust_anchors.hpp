#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/x509.h>

namespace tavro::sign {

// The root certificates a signer's certificate must chain to: the system's trusted roots plus the
// certificates (PEM or DER) of an optional folder the user trusts as well.
class TrustAnchors {
 public:
  static TrustAnchors load(const std::optional<std::filesystem::path>& extra_folder, bool include_system = true);

  // Empty when a path from the certificate through the intermediates leads to a trusted root, valid at
  // the time given (Unix seconds); otherwise the path validation's reason. No revocation check.
  std::optional<std::string> untrusted_reason(X509* certificate, const std::vector<X509*>& intermediates,
                                              std::int64_t at_time) const;

 private:
  std::shared_ptr<X509_STORE> store_;
};

}  // namespace tavro::sign
