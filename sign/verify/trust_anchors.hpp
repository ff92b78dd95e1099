#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/x509.h>

namespace tavro::sign {

// The system-wide folder of roots trusted for document signatures (not the web server roots).
inline constexpr const char* kSystemDocumentAnchorFolder = "/etc/tavro/trust-anchors";

// The root certificates a signer's certificate must chain to: the certificates (PEM or DER) of the
// user's trust-anchor folder and, unless left out, of the system's document-signing folder.
class TrustAnchors {
 public:
  static TrustAnchors load(const std::optional<std::filesystem::path>& extra_folder, bool include_system = true);

  // The outcome of building a path from a certificate through the intermediates to a trusted root,
  // valid at the time given (Unix seconds). No revocation check.
  struct PathCheck {
    std::optional<std::string> untrusted_reason;  // the path validation's reason when there is no path
    bool every_intermediate_on_path = false;      // no intermediate given is left off the path
  };
  PathCheck check_path(X509* certificate, const std::vector<X509*>& intermediates, std::int64_t at_time) const;

 private:
  std::shared_ptr<X509_STORE> store_;
};

}  // namespace tavro::sign
