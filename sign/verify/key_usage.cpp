/*
 * Decides from a certificate's X.509v3 extensions whether it may sign documents. OpenSSL's
 * extension flags are read first because they tell which later checks apply, and an extension that
 * is absent restricts nothing.
 */
#include "sign/verify/key_usage.hpp"

#include <cstdint>

#include <openssl/x509v3.h>

namespace tavro::sign {
namespace {

// Some purpose of the extended key usage is neither TLS server nor TLS client authentication.
bool names_a_purpose_besides_tls(const X509* certificate) {
  auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr));
  // Null means absent, repeated or undecodable. The caller asks only when the flags report the
  // extension, so here it refuses the certificate.
  if (!usages) return false;
  bool other = false;
  for (int i = 0; i < sk_ASN1_OBJECT_num(usages); ++i) {
    const int nid = OBJ_obj2nid(sk_ASN1_OBJECT_value(usages, i));
    if (nid != NID_server_auth && nid != NID_client_auth) other = true;
  }
  EXTENDED_KEY_USAGE_free(usages);
  return other;
}

}  // namespace

bool allows_document_signing(const X509* certificate) {
  X509* cert = const_cast<X509*>(certificate);
  const std::uint32_t flags = X509_get_extension_flags(cert);
  if ((flags & EXFLAG_INVALID) != 0) return false;
  if ((flags & EXFLAG_KUSAGE) != 0 && (X509_get_key_usage(cert) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
    return false;
  return (flags & EXFLAG_XKUSAGE) == 0 || names_a_purpose_besides_tls(certificate);
}

}  // namespace tavro::sign
