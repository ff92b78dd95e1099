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
  if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMaxAnchorFileBytes)
    return;
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  bool any = false;
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
    any = true;
  }
  BIO_free(bio);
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
  if (include_system) X509_STORE_set_default_paths(anchors.store_.get());
  if (extra_folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*extra_folder, error))
      add_certificates_of_file(anchors.store_.get(), entry.path());
  }
  ERR_clear_error();
  return anchors;
}

std::optional<std::string> TrustAnchors::untrusted_reason(X509* certificate, const std::vector<X509*>& intermediates,
                                                          std::int64_t at_time) const {
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (X509* intermediate : intermediates) sk_X509_push(chain, intermediate);
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  std::optional<std::string> reason;
  if (!context || X509_STORE_CTX_init(context, store_.get(), certificate, chain) != 1) {
    reason = "contexto de validação indisponível";
  } else {
    X509_STORE_CTX_set_time(context, 0, static_cast<time_t>(at_time));
    if (X509_verify_cert(context) != 1)
      reason = X509_verify_cert_error_string(X509_STORE_CTX_get_error(context));
  }
  X509_STORE_CTX_free(context);
  sk_X509_free(chain);
  ERR_clear_error();
  return reason;
}

}  // namespace tavro::sign
