/*
 * Makes an Ed25519 key pair and writes public-key and signature files in minisign's text layout,
 * each wrapped once more in base64. The constructor sets the key and its id, which are only read
 * afterwards. sign() calls raw_sign() twice: first over the data or its digest, then over that
 * signature joined with the trusted comment, which ties the comment to the signature.
 */
#include "app/shell/tests/minisign_test_signer.hpp"

#include <atomic>
#include <vector>

#include "core/support/base64.hpp"

namespace tavro::shell::testing {

namespace {

std::string encode(const std::string& bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

MinisignTestSigner::MinisignTestSigner() {
  // Every signer has a key id of its own, so that the key-id check is what tells keys apart.
  static std::atomic<std::uint8_t> next_id{1};
  // The id has 8 bytes, seven fixed and one counted: the first signer's ends in 0x01, the second's
  // in 0x02.
  key_id_ = std::string("\x11\x22\x33\x44\x55\x66\x77", 7) + static_cast<char>(next_id++);
  EVP_PKEY* generated = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY_keygen_init(context);
  EVP_PKEY_keygen(context, &generated);
  EVP_PKEY_CTX_free(context);
  key_.reset(generated, EVP_PKEY_free);
}

std::string MinisignTestSigner::public_key_file() const {
  std::string raw(32, '\0');
  std::size_t length = raw.size();
  EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
  // The key line encodes 42 bytes: the letters "Ed", the 8-byte key id and the 32-byte raw key.
  std::string file = "untrusted comment: minisign public key 8877665544332211\n" + encode("Ed" + key_id_ + raw) + "\n";
  return encode(file);
}

std::string MinisignTestSigner::raw_sign(std::span<const std::uint8_t> message) const {
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // No digest is named, because Ed25519 takes the whole message in a single EVP_DigestSign call.
  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get());
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length, message.data(), message.size());
  EVP_MD_CTX_free(context);
  return signature;
}

std::string MinisignTestSigner::sign(std::span<const std::uint8_t> data, bool prehashed,
                                     const std::string& trusted_comment) const {
  std::vector<std::uint8_t> message(data.begin(), data.end());
  if (prehashed) {
    // A BLAKE2b-512 digest has 64 bytes. The hash reads data, not this copy, so the copy can be
    // overwritten.
    message.resize(64);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), message.data(), &length, EVP_blake2b512(), nullptr);
  }
  std::string signature = raw_sign(message);
  std::string global_input = signature + trusted_comment;
  std::string global = raw_sign(std::span(reinterpret_cast<const std::uint8_t*>(global_input.data()), global_input.size()));
  // The first encoded line holds 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the
  // signature. The last holds just the 64 bytes of the second signature.
  std::string file = "untrusted comment: signature from minisign secret key\n" +
                     encode(std::string(prehashed ? "ED" : "Ed") + key_id_ + signature) + "\ntrusted comment: " +
                     trusted_comment + "\n" + encode(global) + "\n";
  return encode(file);
}

}  // namespace tavro::shell::testing
