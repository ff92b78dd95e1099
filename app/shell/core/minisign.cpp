/*
 * Reads base64-wrapped minisign key and signature files and checks signatures with OpenSSL's
 * Ed25519. Both readers decode the outer base64 to text, split it into lines and decode the base64
 * line inside. Verification first checks the signature of the data, then the global signature that
 * ties the trusted comment to it, so a comment is returned only after both held.
 */
#include "app/shell/core/minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/support/base64.hpp"

namespace tavro::shell {

namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureBytes = 64;

// The lines are views into text, which must outlive them. A final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> decode_text(std::string_view base64) {
  auto bytes = base64_decode(base64);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool ed25519_verify(const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> signature,
                    std::span<const std::uint8_t> message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !context) return false;
  // Ed25519 hashes internally, so OpenSSL wants no digest named here and takes the message in one
  // call.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Only 1 means a match; 0 and negative results both count as failure.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::optional<std::vector<std::uint8_t>> blake2b512(std::span<const std::uint8_t> data) {
  // Room for the largest digest OpenSSL makes, cut afterwards to the length written, 64 bytes for
  // BLAKE2b-512.
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) != 1)
    return std::nullopt;
  digest.resize(length);
  return digest;
}

}  // namespace

Result<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64_file) {
  auto file = decode_text(base64_file);
  if (!file) return fail(std::string("update public key is not base64"));
  std::vector<std::string_view> lines = split_lines(*file);
  if (lines.size() < 2) return fail(std::string("update public key is incomplete"));
  auto raw = base64_decode(lines[1]);
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key, so the id starts at 2 and the key at
  // 10.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return fail(std::string("update public key is not an Ed25519 minisign key"));
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<std::string, std::string> verify_minisign(const MinisignPublicKey& key, std::string_view base64_signature_file,
                                          std::span<const std::uint8_t> data) {
  auto file = decode_text(base64_signature_file);
  if (!file) return fail(std::string("signature is not base64"));
  std::vector<std::string_view> lines = split_lines(*file);
  // The four lines are a comment that is not checked, the signature, the trusted comment and the
  // global signature.
  if (lines.size() < 4 || lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix)
    return fail(std::string("signature file is incomplete"));

  auto raw = base64_decode(lines[1]);
  // 2 + 8 + 64 = 74 bytes. The second letter picks what was signed: 'd' the data itself, 'D' its
  // BLAKE2b-512 digest.
  if (!raw || raw->size() != 2 + 8 + kSignatureBytes || (*raw)[0] != 'E' ||
      ((*raw)[1] != 'd' && (*raw)[1] != 'D'))
    return fail(std::string("signature is not an Ed25519 minisign signature"));
  // Comparing ids first lets a signature by another key be told apart from a changed file.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), raw->begin() + 2))
    return fail(std::string("signature was made with another key"));
  std::span<const std::uint8_t> signature(raw->data() + 10, kSignatureBytes);

  bool prehashed = (*raw)[1] == 'D';
  std::optional<std::vector<std::uint8_t>> digest;
  if (prehashed) {
    digest = blake2b512(data);
    if (!digest) return fail(std::string("digest unavailable"));
  }
  if (!ed25519_verify(key.key, signature, prehashed ? std::span<const std::uint8_t>(*digest) : data))
    return fail(std::string("signature does not match the file"));

  auto global = base64_decode(lines[3]);
  if (!global || global->size() != kSignatureBytes) return fail(std::string("global signature is damaged"));
  std::string_view comment = lines[2].substr(kTrustedPrefix.size());
  // The global signature covers the 64 signature bytes followed by the comment without its prefix,
  // so a comment taken from another signature file fails here.
  std::vector<std::uint8_t> signed_comment(signature.begin(), signature.end());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!ed25519_verify(key.key, *global, signed_comment))
    return fail(std::string("trusted comment signature does not match"));
  // comment views the local file text, so it is copied out.
  return std::string(comment);
}

}  // namespace tavro::shell
