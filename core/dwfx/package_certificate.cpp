/*
 * Turns a DER certificate into the few strings a listing shows. The names are read straight from
 * the subject's attributes first; where that yields nothing, the whole subject is printed as one
 * line and searched by key. The validity times go through their own formatter. OpenSSL objects
 * created here are held in unique_ptr, so every return path frees them.
 */
#include "core/dwfx/package_certificate.hpp"

#include <cstdio>
#include <ctime>
#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwfx {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};

// The data pointer refers to memory owned by the BIO, so the text is copied while the BIO is still
// alive.
std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// The subject as "CN=...,O=...,C=..." (RFC 2253 order), non-ASCII kept as UTF-8.
std::string subject_text(X509_NAME* name) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio) return {};
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  return bio_text(bio.get());
}

// The first attribute of this type when it is a text string type holding valid UTF-8.
std::optional<std::string> direct_value(X509_NAME* name, int nid) {
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0) return std::nullopt;
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  const int type = ASN1_STRING_type(value);
  // The bytes of these types can be used as they are. Others, such as BMPString with two bytes per
  // character, are left to the printed subject, which OpenSSL converts to UTF-8.
  if (type != V_ASN1_UTF8STRING && type != V_ASN1_PRINTABLESTRING && type != V_ASN1_IA5STRING &&
      type != V_ASN1_NUMERICSTRING)
    return std::nullopt;
  std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                   static_cast<std::size_t>(ASN1_STRING_length(value)));
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::string format_cert_time(const ASN1_TIME* time) {
  std::tm utc{};
  // tm_year counts from 1900, so 70 means 1970.
  if (ASN1_TIME_to_tm(time, &utc) == 1 && utc.tm_year >= 70) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
  }
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio) return {};
  ASN1_TIME_print(bio.get(), time);
  return bio_text(bio.get());
}

std::optional<std::string> dn_value_after(std::string_view subject, std::string_view key) {
  // An empty key would match at position 0 and return the first attribute whole.
  if (key.empty() || subject.size() < key.size()) return std::nullopt;
  for (std::size_t at = 0; at + key.size() <= subject.size(); ++at) {
    if (!equals_ignoring_ascii_case(subject.substr(at, key.size()), key)) continue;
    std::string_view rest = subject.substr(at + key.size());
    rest = rest.substr(0, rest.find(','));
    const std::string_view value = trim_white_space(rest);
    // An empty value ends the search; later occurrences of the key are not tried.
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<CertificateSummary> read_certificate_summary(std::span<const std::uint8_t> der) {
  const unsigned char* cursor = der.data();
  // d2i_X509 moves the pointer it is given, hence the separate cursor.
  std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  if (!cert) {
    // Clears the thread's OpenSSL error queue, so that this failure is not taken for one of a
    // later call.
    ERR_clear_error();
    return std::nullopt;
  }
  // The subject, like the two times below, belongs to cert: it must not be freed and is valid only
  // while cert lives.
  X509_NAME* subject = X509_get_subject_name(cert.get());
  CertificateSummary summary;
  const std::string subject_form = subject ? subject_text(subject) : std::string();
  if (subject) {
    summary.signer_name = direct_value(subject, NID_commonName);
    summary.organization = direct_value(subject, NID_organizationName);
  }
  if (!summary.signer_name) summary.signer_name = dn_value_after(subject_form, "CN=");
  if (!summary.organization) summary.organization = dn_value_after(subject_form, "O=");
  summary.valid_from = format_cert_time(X509_get0_notBefore(cert.get()));
  summary.valid_until = format_cert_time(X509_get0_notAfter(cert.get()));
  return summary;
}

}  // namespace tavro::dwfx
