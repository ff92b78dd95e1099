#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <openssl/evp.h>

namespace tavro::shell::testing {

// A throw-away minisign key pair made with OpenSSL, signing the way minisign does.
class MinisignTestSigner {
 public:
  MinisignTestSigner();

  // Base64 of the public-key file (comment line and key line), the form of the update key setting.
  std::string public_key_file() const;
  // Base64 of the signature file over data; prehashed signs the BLAKE2b-512 digest ("ED").
  std::string sign(std::span<const std::uint8_t> data, bool prehashed = true,
                   const std::string& trusted_comment = trusted_comment_for("1.2.0")) const;
  // The trusted comment an update of that version is signed with.
  static std::string trusted_comment_for(const std::string& version) {
    return "timestamp:1700000000\tfile:update.bin\tversion:" + version;
  }

 private:
  std::string raw_sign(std::span<const std::uint8_t> message) const;
  std::shared_ptr<EVP_PKEY> key_;
  std::string key_id_;
};

}  // namespace tavro::shell::testing
