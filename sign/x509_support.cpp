/*
 * Wraps OpenSSL's C calls for certificates so that callers get owned pointers, vectors and
 * optionals instead of error codes and buffers to free. The functions share no state of their own,
 * but parsing clears the thread's OpenSSL error queue.
 */
#include "sign/x509_support.hpp"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

namespace tavro::sign {

ParsedCertificate parse_certificate_der(std::span<const std::uint8_t> der) {
  // Drops older errors so that the one read after a failure comes from this parse.
  ERR_clear_error();
  if (der.empty()) return {nullptr, "Parsing requires more data"};
  const unsigned char* cursor = der.data();
  X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  if (certificate) return {std::move(certificate), {}};
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();
  const int reason = ERR_GET_REASON(error);
  // Truncated input gets the same message as empty input.
  if (reason == ASN1_R_TOO_LONG || reason == ASN1_R_HEADER_TOO_LONG || reason == ASN1_R_NOT_ENOUGH_DATA)
    return {nullptr, "Parsing requires more data"};
  const char* text = ERR_reason_error_string(error);
  return {nullptr, std::string("Parsing Error: ") + (text ? text : "certificado X.509 mal formado")};
}

std::optional<std::int64_t> asn1_time_seconds(const ASN1_TIME* time) {
  if (!time) return std::nullopt;
  ASN1_TIME* epoch = ASN1_TIME_set(nullptr, 0);
  int days = 0, seconds = 0;
  // The difference comes as days plus remaining seconds, both with the same sign:
  // 1970-01-02T00:00:10Z gives 1 and 10, hence 86410.
  const bool ok = epoch && ASN1_TIME_diff(&days, &seconds, epoch, time) == 1;
  ASN1_TIME_free(epoch);
  if (!ok) return std::nullopt;
  return static_cast<std::int64_t>(days) * 86400 + seconds;
}

std::vector<std::uint8_t> serial_octets(const X509* certificate) {
  const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
  const int size = i2d_ASN1_INTEGER(serial, nullptr);
  // Two bytes or fewer leave no room for content after the tag and length.
  if (size <= 2) return {};
  std::vector<std::uint8_t> der(static_cast<std::size_t>(size));
  unsigned char* cursor = der.data();
  i2d_ASN1_INTEGER(serial, &cursor);
  // Tag, then a short or long length, then the content octets.
  std::size_t at = 2;
  // In the long form the low seven bits count the length bytes that follow: 0x81 means one, so the
  // content starts at 3.
  if (der[1] & 0x80) at += der[1] & 0x7f;
  if (at > der.size()) return {};
  return {der.begin() + static_cast<std::ptrdiff_t>(at), der.end()};
}

std::vector<std::uint8_t> certificate_der(const X509* certificate) {
  const int size = i2d_X509(certificate, nullptr);
  if (size <= 0) return {};
  std::vector<std::uint8_t> der(static_cast<std::size_t>(size));
  // The encoder advances this pointer, so it works on a copy.
  unsigned char* cursor = der.data();
  i2d_X509(certificate, &cursor);
  return der;
}

std::optional<std::string> name_entry(const X509_NAME* name, int nid) {
  // Starting from -1 includes the first entry in the search.
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return std::nullopt;
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
  if (length < 0) return std::nullopt;
  std::string value(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
  // OpenSSL allocated this buffer; the string already holds a copy.
  OPENSSL_free(utf8);
  return value;
}

}  // namespace tavro::sign
