#include "sign/verify/verify_signature.hpp"

#include <chrono>

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/lower_case.hpp"
#include "sign/opc/xml_document.hpp"
#include "sign/verify/certificate_details.hpp"
#include "sign/verify/manifest_check.hpp"
#include "sign/verify/raw_text_forms.hpp"
#include "sign/verify/rsa_check.hpp"
#include "sign/verify/signed_values.hpp"
#include "sign/verify/signing_time.hpp"
#include "sign/x509_support.hpp"
#include "sign/xmldsig/dsig_names.hpp"

namespace tavro::sign {
namespace {

using Status = VerificationStatus;

constexpr const char* kLegacyReason =
    "Assinatura RSA-SHA1 OPC/XPS legacy não foi possível verificar criptograficamente (canonicalização C14N "
    "exigida não é totalmente suportada). O digest do <Object> e os dados do signatário foram, no entanto, "
    "validados.";

std::string signature_id_of(std::string_view document) {
  const auto signature = extract_raw_element(document, "Signature");
  if (!signature) return "<sem-id>";
  const std::string_view start_tag = std::string_view(*signature).substr(0, signature->find('>'));
  return std::string(start_tag_id(start_tag, IdMatch::first_occurrence).value_or("<sem-id>"));
}

std::string algorithm_label(const std::string& method, bool& legacy) {
  const std::string lower = ascii_lower(method);
  if (lower.ends_with("rsa-sha256")) return "RSA-SHA256";
  if (lower.ends_with("rsa-sha1")) {
    legacy = true;
    return "RSA-SHA1";
  }
  const std::size_t hash = method.rfind('#');
  std::string label = hash == std::string::npos ? method : method.substr(hash + 1);
  for (char& c : label)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return label;
}

const xmlNode* first_element_named(const xmlNode* root, const char* name) {
  const xmlNode* found = nullptr;
  for_each_element(root, [&](const xmlNode* element) {
    if (!found && has_local_name(element, name)) found = element;
  });
  return found;
}

// The elements whose Id attribute has that value.
std::vector<const xmlNode*> elements_with_id(const xmlNode* root, const std::string& id) {
  std::vector<const xmlNode*> found;
  for_each_element(root, [&](const xmlNode* element) {
    if (attribute_value(element, "Id") == id) found.push_back(element);
  });
  return found;
}

// Every Manifest in the subtree of a signed element, itself included.
std::vector<const xmlNode*> manifests_in(const xmlNode* element) {
  std::vector<const xmlNode*> manifests;
  if (has_local_name(element, "Manifest")) manifests.push_back(element);
  for_each_element(element->children, [&](const xmlNode* inner) {
    if (has_local_name(inner, "Manifest")) manifests.push_back(inner);
  });
  return manifests;
}

bool digest_matches(const std::string& raw, DigestAlgorithm algorithm, const std::string& expected) {
  for (const std::string& candidate : candidate_serialisations(raw))
    if (base64_encode(digest_of(algorithm, bytes_of(candidate))) == expected) return true;
  return false;
}

class Verifier {
 public:
  Verifier(std::string_view document, PackagePartSource& parts, const TrustAnchors& trust)
      : document_(document), parts_(parts), trust_(trust) {}

  SignatureVerification run(const std::optional<std::vector<std::uint8_t>>& package_certificate) {
    result_.signature_id = signature_id_of(document_);
    if (!extract_raw_element(document_, "Object")) return end(Status::indeterminate("Estrutura inválida: <Object> não encontrado"));
    const auto signed_info = extract_raw_element(document_, "SignedInfo");
    if (!signed_info) return end(Status::indeterminate("Estrutura inválida: <SignedInfo> não encontrado"));
    std::string parse_error;
    const auto doc = parse_untrusted_xml(document_, &parse_error);
    if (!doc) return end(Status::indeterminate("Estrutura inválida: erro de parsing XML (" + parse_error + ")"));
    const xmlNode* root = xmlDocGetRootElement(doc->get());
    const SignedValues values = gather_signed_values(root);
    result_.signing_time = values.signing_time;
    if (values.signature_method) result_.algorithm = algorithm_label(*values.signature_method, result_.legacy_algorithm);

    std::vector<std::uint8_t> certificate_bytes;
    if (values.certificate_text) {
      const auto decoded = base64_decode(*values.certificate_text);
      if (!decoded) return end(Status::indeterminate("Estrutura inválida: <X509Certificate> não é base64 (texto base64 inválido)"));
      certificate_bytes = *decoded;
    } else if (package_certificate) {
      certificate_bytes = *package_certificate;
    }
    ParsedCertificate certificate;
    if (!certificate_bytes.empty()) {
      certificate = parse_certificate_der(certificate_bytes);
      if (certificate.certificate) certificate_details(certificate.certificate.get(), result_);
    }
    if (!values.digest_value) return end(Status::indeterminate("Estrutura inválida: <DigestValue> ausente no <SignedInfo>"));
    if (!values.signature_value) return end(Status::indeterminate("Estrutura inválida: <SignatureValue> ausente"));
    if (certificate_bytes.empty() && !values.certificate_text)
      return end(Status::indeterminate(
          "Estrutura inválida: <X509Certificate> ausente e nenhum certificado .cer disponível no pacote OPC"));
    if (!certificate.certificate)
      return end(Status::indeterminate("Estrutura inválida: certificado X.509 não pôde ser parseado"));
    if (values.digest_method && !digest_algorithm_of(*values.digest_method))
      return end(Status::indeterminate("Algoritmo de digest desconhecido: " + *values.digest_method));

    std::vector<const xmlNode*> manifests;
    if (auto failed = check_signed_references(root, manifests)) return end(std::move(*failed));
    for (const xmlNode* manifest : manifests) {
      if (auto failure = manifest_failure(manifest, parts_)) {
        result_.object_digest_ok = false;
        return end(Status::invalid(std::move(*failure)));
      }
    }
    result_.object_digest_ok = true;

    if (auto failed = check_signature(*signed_info, values, certificate.certificate.get())) return end(std::move(*failed));
    const auto signing_seconds = values.signing_time ? parse_signing_time(*values.signing_time) : std::nullopt;
    if (auto failed = check_signing_time(signing_seconds, certificate.certificate.get())) return end(std::move(*failed));
    if (manifests.empty()) return end(Status::indeterminate("a assinatura não cobre partes do pacote"));
    return end(check_trust(values, package_certificate, certificate.certificate.get(), signing_seconds));
  }

 private:
  SignatureVerification end(Status status) {
    result_.status = std::move(status);
    return std::move(result_);
  }

  // Every SignedInfo Reference resolved to its element by Id and digested; the Manifests they cover.
  std::optional<Status> check_signed_references(const xmlNode* root, std::vector<const xmlNode*>& manifests) {
    const xmlNode* signed_info = first_element_named(root, "SignedInfo");
    const auto references = reference_children(signed_info);
    if (references.empty()) return Status::indeterminate("Estrutura inválida: <DigestValue> ausente no <SignedInfo>");
    for (const ReferenceElement& reference : references) {
      const std::string uri = reference.uri.value_or("");
      if (uri.size() < 2 || uri[0] != '#')
        return Status::indeterminate("Referência do <SignedInfo> não suportada: " + (uri.empty() ? "(sem URI)" : uri));
      for (const std::string& transform : reference.transforms)
        if (transform != kC14nAlgorithm)
          return Status::indeterminate("Transformação não suportada na referência " + uri + ": " + transform);
      const std::string method = reference.digest_method.value_or(std::string(kSha256Algorithm));
      const auto algorithm = digest_algorithm_of(method);
      if (!algorithm) return Status::indeterminate("Algoritmo de digest desconhecido: " + method);
      if (!reference.digest_value) return Status::indeterminate("Estrutura inválida: <DigestValue> ausente no <SignedInfo>");
      const auto targets = elements_with_id(root, uri.substr(1));
      if (targets.size() > 1) return Status::indeterminate("Referência do <SignedInfo> ambígua: " + uri);
      const char* local_name = targets.empty() ? nullptr : reinterpret_cast<const char*>(targets[0]->name);
      const auto raw = local_name ? extract_raw_element_with_id(document_, local_name, uri.substr(1)) : std::nullopt;
      if (!raw) return Status::indeterminate("Referência do <SignedInfo> não resolvida: " + uri);
      if (!digest_matches(*raw, *algorithm, *reference.digest_value)) {
        result_.object_digest_ok = false;
        return Status::invalid("Digest do <" + std::string(local_name) +
                               "> não corresponde ao <DigestValue>: o conteúdo assinado foi alterado");
      }
      const auto covered = manifests_in(targets[0]);
      manifests.insert(manifests.end(), covered.begin(), covered.end());
    }
    return std::nullopt;
  }

  std::optional<Status> check_signature(const std::string& signed_info, const SignedValues& values, X509* certificate) {
    const auto signature = base64_decode(*values.signature_value);
    if (!signature) return Status::indeterminate("Estrutura inválida: <SignatureValue> não é base64 (texto base64 inválido)");
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    if (auto unsupported = unsupported_rsa_key(key))
      return Status::indeterminate("Estrutura inválida: chave pública RSA não suportada (" + *unsupported + ")");
    if (rsa_verifies_any(candidate_serialisations(signed_info), result_.legacy_algorithm, key, *signature)) {
      result_.signed_info_ok = true;
      return std::nullopt;
    }
    result_.signed_info_ok = false;
    if (result_.legacy_algorithm && !values.certificate_text) return Status::indeterminate(kLegacyReason);
    return Status::invalid("Assinatura RSA do <SignedInfo> não verifica contra a chave pública do certificado");
  }

  std::optional<Status> check_signing_time(const std::optional<std::int64_t>& seconds, const X509* certificate) {
    if (!seconds) return std::nullopt;
    const auto not_before = asn1_time_seconds(X509_get0_notBefore(certificate));
    const auto not_after = asn1_time_seconds(X509_get0_notAfter(certificate));
    if (!not_before || !not_after) return std::nullopt;
    result_.cert_valid_at_signing = *not_before <= *seconds && *seconds <= *not_after;
    if (*result_.cert_valid_at_signing) return std::nullopt;
    return Status::invalid("Data de assinatura (" + *result_.signing_time + ") fora da validade do certificado (" +
                           std::to_string(*not_before) + ".." + std::to_string(*not_after) + ")");
  }

  Status check_trust(const SignedValues& values, const std::optional<std::vector<std::uint8_t>>& package_certificate,
                     X509* certificate, const std::optional<std::int64_t>& signing_seconds) {
    std::vector<X509Ptr> held;
    for (const std::string& text : values.all_certificate_texts)
      if (const auto der = base64_decode(text))
        if (auto parsed = parse_certificate_der(*der); parsed.certificate) held.push_back(std::move(parsed.certificate));
    if (package_certificate)
      if (auto parsed = parse_certificate_der(*package_certificate); parsed.certificate)
        held.push_back(std::move(parsed.certificate));
    std::vector<X509*> intermediates;
    for (const X509Ptr& item : held) intermediates.push_back(item.get());
    const std::int64_t at = signing_seconds.value_or(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    if (const auto reason = trust_.untrusted_reason(certificate, intermediates, at))
      return Status::indeterminate("O certificado não foi emitido por uma autoridade de confiança (" + *reason + ")");
    return Status::valid();
  }

  std::string_view document_;
  PackagePartSource& parts_;
  const TrustAnchors& trust_;
  SignatureVerification result_;
};

}  // namespace

SignatureVerification verify_signature_xml(std::string_view document,
                                           const std::optional<std::vector<std::uint8_t>>& package_certificate,
                                           PackagePartSource& parts, const TrustAnchors& trust) {
  return Verifier(document, parts, trust).run(package_certificate);
}

}  // namespace tavro::sign
