/*
 * Loads root certificates from folders into an OpenSSL store and validates certificate paths
 * against it. load fills the store once, file by file; check_path then reads it with a fresh
 * context for each call. Files that hold no certificate are skipped without an error, so the store
 * may end up empty, and then no path is found.
 */
#include "sign/verify/trust_anchors.hpp"

#include <fstream>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

namespace tavro::sign {
namespace {

// A trust folder holds a few root certificates; a bigger file is not one.
constexpr std::uintmax_t kMaxAnchorFileBytes = 1u << 20;

void add_certificates_of_file(X509_STORE* store, const std::filesystem::path& path) {
  std::error_code error;
  // file_size returns the largest possible value on failure, so a file whose size cannot be read
  // is refused by the same test. The limit also keeps the size within the int that the BIO takes.
  if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMaxAnchorFileBytes)
    return;
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  // The BIO reads straight from bytes without copying, so bytes must stay unchanged until the BIO
  // is freed.
  BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  bool any = false;
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    // The store takes its own reference, so ours is released right after.
    X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
    any = true;
  }
  BIO_free(bio);
  // DER is tried only when no PEM block was read; a PEM file may hold several certificates, a DER
  // file gives one.
  if (!any) {
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
    if (X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(bytes.size()))) {
      X509_STORE_add_cert(store, certificate);
      X509_free(certificate);
    }
  }
  ERR_clear_error();
}

}  // namespace

TrustAnchors TrustAnchors::load(const std::optional<std::filesystem::path>& extra_folder, bool include_system) {
  TrustAnchors anchors;
  anchors.store_.reset(X509_STORE_new(), X509_STORE_free);
  std::vector<std::filesystem::path> folders;
  if (include_system) folders.emplace_back(kSystemDocumentAnchorFolder);
  if (extra_folder) folders.push_back(*extra_folder);
  for (const auto& folder : folders) {
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened gives an empty listing
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      add_certificates_of_file(anchors.store_.get(), entry.path());
  }
  ERR_clear_error();
  return anchors;
}

TrustAnchors::PathCheck TrustAnchors::check_path(X509* certificate, const std::vector<X509*>& intermediates,
                                                 std::int64_t at_time) const {
  STACK_OF(X509)* given = sk_X509_new_null();
  // The stack holds plain pointers without taking references. sk_X509_free below frees only the
  // stack, and the certificates stay with the caller.
  for (X509* intermediate : intermediates) sk_X509_push(given, intermediate);
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  PathCheck check;
  if (!context || X509_STORE_CTX_init(context, store_.get(), certificate, given) != 1) {
    check.untrusted_reason = "contexto de validação indisponível";
  } else {
    // Validity periods are judged at this time instead of now, so a certificate that has since
    // expired can still pass for an older signature.
    X509_STORE_CTX_set_time(context, 0, static_cast<time_t>(at_time));
    if (X509_verify_cert(context) != 1) {
      check.untrusted_reason = X509_verify_cert_error_string(X509_STORE_CTX_get_error(context));
    } else {
      // The context owns this chain, so it must be compared before the context is freed. With no
      // intermediates the flag stays true.
      const STACK_OF(X509)* path = X509_STORE_CTX_get0_chain(context);
      check.every_intermediate_on_path = true;
      for (X509* intermediate : intermediates) {
        bool on_path = false;
        for (int i = 0; i < sk_X509_num(path); ++i) on_path = on_path || X509_cmp(sk_X509_value(path, i), intermediate) == 0;
        check.every_intermediate_on_path = check.every_intermediate_on_path && on_path;
      }
    }
  }
  X509_STORE_CTX_free(context);
  sk_X509_free(given);
  ERR_clear_error();
  return check;
}

}  // namespace tavro::sign
