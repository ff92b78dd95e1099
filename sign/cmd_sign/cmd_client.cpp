/*
 * Builds the SOAP requests for fetching a certificate, starting a signature and confirming it with
 * a one-time code, sends them through a transport looked up at run time, and turns the answer's
 * text into DER, a process id or signature bytes. The three operations share call_and_check_fault,
 * so transport failures, unreadable bodies and SOAP faults come back as a SignError before a
 * result element is looked for. Signing takes two calls in order: cmd_mobile_sign answers the
 * process id that cmd_validate_otp needs beside the code. Nothing is remembered between calls, so
 * the caller carries that id.
 */
#include "sign/cmd_sign/cmd_client.hpp"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <memory>

#include "core/support/base64.hpp"
#include "core/support/module_loader.hpp"
#include "core/support/white_space.hpp"
#include "core/support/xml_escape.hpp"
#include "sign/certificate_chain.hpp"
#include "sign/cmd_sign/cmd_transport_module.hpp"
#include "sign/x509_support.hpp"

// Present when the program links the network code itself.
extern "C" const tavro::sign::CmdTransportModule* tavro_cmd_transport_module() __attribute__((weak));

namespace tavro::sign {
namespace {

// CmdNetwork is used here when the transport cannot be had; faults, malformed bodies and missing
// elements are Cmd.
SignError network(std::string text) { return SignError::of(SignError::Kind::CmdNetwork, std::move(text)); }
SignError cmd(std::string text) { return SignError::of(SignError::Kind::Cmd, std::move(text)); }

// Lines of an envelope: each at its nesting depth, values escaped.
class Envelope {
 public:
  explicit Envelope(const std::string& service_namespace) {
    line(0, "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:cmd=\"" +
                xml_escape(service_namespace) + "\">");
    line(2, "<soapenv:Body>");
  }
  Envelope& open(int indent, const std::string& name) { return line(indent, "<" + name + ">"); }
  Envelope& close(int indent, const std::string& name) { return line(indent, "</" + name + ">"); }
  // Only the text is escaped; element names are written as given, so the callers pass literals.
  Envelope& value(int indent, const std::string& name, const std::string& text) {
    return line(indent, "<" + name + ">" + xml_escape(text) + "</" + name + ">");
  }
  // Moves the text out, which leaves the envelope spent: this is the last call of a chain. No line
  // break follows the closing tag.
  std::string finish() {
    close(2, "soapenv:Body");
    text_ += "</soapenv:Envelope>";
    return std::move(text_);
  }

 private:
  Envelope& line(int indent, const std::string& content) {
    text_.append(static_cast<std::size_t>(indent), ' ');
    text_ += content;
    text_ += '\n';
    return *this;
  }
  std::string text_;
};

// Standard base64 with its canonical padding and nothing outside the alphabet; blanks only around it.
Result<std::vector<std::uint8_t>, std::string> strict_base64(std::string_view text) {
  // Positions in the errors count from zero in this trimmed text, not in the text as received.
  const std::string trimmed(trim_white_space(text));
  if (trimmed.size() % 4 != 0) return fail(std::string("comprimento inválido"));
  std::size_t padding = 0;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/';
    // Padding counts only in the last two places: "QQ==" passes, while "Q===" fails at position 1,
    // where 1 + 2 is still below 4.
    if (c == '=' && i + 2 >= trimmed.size()) {
      ++padding;
      continue;
    }
    // Once padding has begun nothing else may follow, so "QQ=A" fails at position 3. Line breaks
    // inside the text are refused too.
    if (!alphabet || padding > 0) return fail("carácter inválido na posição " + std::to_string(i));
  }
  auto bytes = base64_decode(trimmed);
  if (!bytes) return fail(std::string("codificação inválida"));
  return std::move(*bytes);
}

// The answer read as XML, unless it is a SOAP fault (its faultstring is the error) or no XML at all.
Result<SoapAnswer, SignError> call_and_check_fault(const CmdService& service, const std::string& envelope) {
  // The body comes back whatever the HTTP status, so a fault sent with an error status still
  // reaches the faultstring check below.
  auto body = cmd_soap_call(service, envelope);
  if (!body) return fail(std::move(body).error());
  auto answer = read_cmd_answer(*body);
  if (!answer) return fail(std::move(answer).error());
  if (auto fault = answer->element_text("faultstring")) return fail(cmd(std::move(*fault)));
  return answer;
}

// The certificates of a PEM text, in order; empty when it holds none or one is damaged.
std::vector<std::vector<std::uint8_t>> pem_certificates(const std::string& text) {
  // The BIO reads the text in place without copying it, so the text has to outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
  std::vector<std::vector<std::uint8_t>> certificates;
  while (bio) {
    // Each read continues after the block before it and gives null at the end of the text or at a
    // damaged block; the block count below tells the two apart.
    X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!certificate) break;
    certificates.push_back(certificate_der(certificate.get()));
  }
  // The read that ends the loop leaves an error in OpenSSL's queue, even after a complete list;
  // left there, a later OpenSSL call could seem to have failed.
  ERR_clear_error();
  // Every block has to have given a certificate. With the second of three damaged, reading stops
  // at one certificate against three blocks, and the answer is empty rather than a shortened
  // chain. A block of another kind, such as a key, also makes the counts differ.
  std::size_t blocks = 0;
  for (std::size_t at = text.find("-----BEGIN"); at != std::string::npos; at = text.find("-----BEGIN", at + 1)) ++blocks;
  if (certificates.size() != blocks) return {};
  return certificates;
}

}  // namespace

Result<std::string, SignError> cmd_soap_call(const CmdService& service, const std::string& envelope) {
  // The weak function's address is null unless the program links the transport itself, so the
  // module's file and entry names go along with it.
  const auto module = module_table<CmdTransportModule>(tavro_cmd_transport_module, kCmdTransportModuleFile,
                                                       kCmdTransportModuleEntry);
  if (!module) return fail(network(module.error()));
  return (*module)->post(service, envelope);
}

Result<SoapAnswer, SignError> read_cmd_answer(std::string_view body) {
  std::string reason;
  auto answer = SoapAnswer::parse(body, &reason);
  if (!answer) return fail(cmd("Resposta CMD não é XML válido: " + reason));
  return std::move(*answer);
}

std::string get_certificate_envelope(const std::string& service_namespace, const std::string& app_id,
                                     const std::string& phone) {
  return Envelope(service_namespace)
      .open(4, "cmd:GetCertificate")
      .value(6, "applicationId", app_id)
      .value(6, "userId", phone)
      .close(4, "cmd:GetCertificate")
      .finish();
}

std::string mobile_sign_envelope(const std::string& service_namespace, const std::string& app_id,
                                 const std::string& phone, const std::string& pin, const std::string& hash_base64) {
  // The fields sit in a request element, one level deeper than in the other two envelopes. The
  // hash has to be base64 already, and the result holds the PIN as readable text, which
  // cmd_mobile_sign overwrites after sending.
  return Envelope(service_namespace)
      .open(4, "cmd:CCMovelSign")
      .open(6, "request")
      .value(8, "applicationId", app_id)
      .value(8, "docName", "DWFx Document")
      .value(8, "hash", hash_base64)
      .value(8, "pin", pin)
      .value(8, "mobileNumber", phone)
      .close(6, "request")
      .close(4, "cmd:CCMovelSign")
      .finish();
}

std::string validate_otp_envelope(const std::string& service_namespace, const std::string& app_id,
                                  const std::string& process_id, const std::string& otp) {
  return Envelope(service_namespace)
      .open(4, "cmd:ValidateOtp")
      .value(6, "otp", otp)
      .value(6, "processId", process_id)
      .value(6, "applicationId", app_id)
      .close(4, "cmd:ValidateOtp")
      .finish();
}

Result<CmdCertificate, SignError> cmd_get_certificate(const CmdService& service, const std::string& app_id,
                                                      const std::string& phone) {
  auto answer = call_and_check_fault(service, get_certificate_envelope(service.service_namespace, app_id, phone));
  if (!answer) return fail(std::move(answer).error());
  const auto text = answer->element_text("return");
  if (!text) return fail(cmd("Resposta GetCertificate sem elemento <return>"));
  // A hyphen is outside the base64 alphabet, so this prefix cannot begin a bare base64
  // certificate.
  if (text->starts_with("-----BEGIN")) {
    auto certificates = pem_certificates(*text);
    if (certificates.empty()) return fail(cmd("Certificado CMD em PEM ilegível"));
    // The first certificate is taken as the signer's, so its place in the PEM text matters; the
    // order of the others does not, as chain_intermediates sorts them out.
    CmdCertificate certificate{std::move(certificates.front()), {}};
    // The move has left an empty entry in front; dropping it leaves just the candidates for the
    // chain.
    certificates.erase(certificates.begin());
    certificate.intermediates = chain_intermediates(certificate.der, certificates);
    return certificate;
  }
  auto der = strict_base64(*text);
  if (!der) return fail(cmd("Certificado CMD com base64 inválido: " + der.error()));
  return CmdCertificate{std::move(der).value(), {}};
}

Result<std::string, SignError> cmd_mobile_sign(const CmdService& service, const std::string& app_id,
                                               const std::string& phone, const std::string& pin,
                                               const std::string& hash_base64) {
  // Kept in a named variable, not passed as a temporary, so that the buffer holding the PIN can be
  // overwritten after the call.
  std::string envelope = mobile_sign_envelope(service.service_namespace, app_id, phone, pin, hash_base64);
  auto answer = call_and_check_fault(service, envelope);
  // Comes before the error check so that a failed call clears the PIN too. OPENSSL_cleanse is used
  // because a plain memset of a buffer no longer read may be optimised away.
  OPENSSL_cleanse(envelope.data(), envelope.size());
  if (!answer) return fail(std::move(answer).error());
  auto process_id = answer->element_text("return");
  if (!process_id) return fail(cmd("Resposta CCMovelSign sem process_id"));
  return std::move(*process_id);
}

Result<std::vector<std::uint8_t>, SignError> cmd_validate_otp(const CmdService& service, const std::string& app_id,
                                                              const std::string& process_id, const std::string& otp) {
  // The one-time code is handled like the PIN: named buffer, call, overwrite, and only then the
  // check of the answer.
  std::string envelope = validate_otp_envelope(service.service_namespace, app_id, process_id, otp);
  auto answer = call_and_check_fault(service, envelope);
  OPENSSL_cleanse(envelope.data(), envelope.size());
  if (!answer) return fail(std::move(answer).error());
  // The result is in Signature here, not in return as for the other two calls; an answer with
  // neither a fault nor this element ends as a Cmd error.
  const auto text = answer->element_text("Signature");
  if (!text) return fail(cmd("Resposta ValidateOtp sem elemento <Signature>"));
  auto value = strict_base64(*text);
  if (!value) return fail(cmd("Assinatura CMD com base64 inválido: " + value.error()));
  return std::move(value).value();
}

}  // namespace tavro::sign
