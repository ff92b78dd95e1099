/*
 * Judges one signature document by a fixed series of checks that run drives: parse and structure,
 * digests of the elements SignedInfo references, digests listed in their Manifests, the RSA
 * signature, the signing time, coverage of the package parts, key usage and trust. One Verifier
 * per document gathers findings in result_, and the first check that yields a Status ends the run
 * with whatever has been recorded so far. Later steps rely on earlier ones: Manifests and signing
 * time are read from elements whose digest already matched, and the certificate checks use the
 * signer that the RSA step found.
 */
#include "sign/verify/verify_signature.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <variant>

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/white_space.hpp"
#include "sign/opc/xml_document.hpp"
#include "sign/verify/certificate_details.hpp"
#include "sign/verify/key_usage.hpp"
#include "sign/verify/manifest_check.hpp"
#include "sign/verify/node_canonical_form.hpp"
#include "sign/verify/rsa_check.hpp"
#include "sign/verify/signature_structure.hpp"
#include "sign/verify/signed_values.hpp"
#include "sign/verify/signing_time.hpp"
#include "sign/x509_support.hpp"
#include "sign/xmldsig/dsig_names.hpp"

namespace tavro::sign {
namespace {

using Status = VerificationStatus;

// Replaces Invalid when an RSA-SHA1 signature does not verify and the document itself carries no
// certificate. Its claim about the Object digest holds because check_signature runs after the
// digests have passed.
constexpr const char* kLegacyReason =
    "Assinatura RSA-SHA1 OPC/XPS legacy não foi possível verificar criptograficamente (canonicalização C14N "
    "exigida não é totalmente suportada). O digest do <Object> e os dados do signatário foram, no entanto, "
    "validados.";
// Each signed reference is canonicalised over the whole document; producers use one to three.
constexpr std::size_t kMaxSignedReferences = 16;
// A Manifest takes about six elements per part: room for packages of some 30,000 parts. Building the
// tree of a bigger document would cost seconds.
constexpr std::size_t kMaxSignatureElements = 200'000;

// Matches on the end of the identifier, whatever its letter case. The legacy flag is only ever set
// here, never cleared, so it must start out false.
std::string algorithm_label(const std::string& method, bool& legacy) {
  const std::string lower = ascii_lower(method);
  if (lower.ends_with("rsa-sha256")) return "RSA-SHA256";
  if (lower.ends_with("rsa-sha1")) {
    legacy = true;
    return "RSA-SHA1";
  }
  // Other identifiers are shown by the part after the last '#', in upper case: one ending in
  // "#rsa-sha512" gives "RSA-SHA512". Without a '#' the whole identifier is the label.
  const std::size_t hash = method.rfind('#');
  std::string label = hash == std::string::npos ? method : method.substr(hash + 1);
  for (char& c : label)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return label;
}

// The element's text without ASCII white space, when it has text.
std::optional<std::string> element_text_of(const xmlNode* element) {
  // Accepting null lets callers pass a child that may be missing. Base64 text in XML is often
  // broken into lines, so the white space has to go before it is decoded.
  if (!element) return std::nullopt;
  auto text = element_text(element);
  if (!text) return std::nullopt;
  return strip_ascii_whitespace(*text);
}

// Every Manifest in the subtree of a signed element, itself included.
void add_manifests(const xmlNode* element, std::vector<const xmlNode*>& manifests) {
  // Two references can name the same element, or one signed element can lie inside another, so a
  // Manifest may be reached more than once. Comparing node addresses keeps a single entry for it.
  const auto add = [&](const xmlNode* node) {
    if (has_local_name(node, "Manifest") && std::find(manifests.begin(), manifests.end(), node) == manifests.end())
      manifests.push_back(node);
  };
  // The walk starts at the children, so the element itself has to be offered separately.
  add(element);
  for_each_element(element->children, add);
}

// The signing time a signed element carries: an OPC SignatureTime in a SignatureProperty (its Value
// child) or a XAdES SigningTime (its text).
std::optional<std::string> signed_time_in(const xmlNode* element) {
  // The first time that is not blank wins; the walk continues after it, but look then returns at
  // once.
  std::optional<std::string> found;
  const auto look = [&](const xmlNode* node) {
    if (found) return;
    std::optional<std::string> text;
    // The parent is tested too, so a SignatureTime placed anywhere other than directly in a
    // SignatureProperty is ignored.
    if (has_local_name(node, "SignatureTime") && has_local_name(node->parent, "SignatureProperty"))
      text = child_named(node, "Value") ? element_text(child_named(node, "Value")) : std::nullopt;
    else if (has_local_name(node, "SigningTime"))
      text = element_text(node);
    // A blank value does not count as found, which leaves room for a later element that has one.
    if (text && !trim_white_space(*text).empty()) found = std::string(trim_white_space(*text));
  };
  look(element);
  for_each_element(element->children, look);
  return found;
}

// One match among the accepted serialisations is enough. The comparison is on base64 text, not on
// decoded bytes, so the expected value must be spelled exactly as base64_encode writes it.
bool digest_matches(const std::string& canonical, const xmlNode* element, DigestAlgorithm algorithm,
                    const std::string& expected) {
  for (const std::string& form : accepted_forms(canonical, element))
    if (base64_encode(digest_of(algorithm, bytes_of(form))) == expected) return true;
  return false;
}

// An entry is kept even when its bytes do not parse, so index 0 stays the first certificate read
// and run can report that it is unusable.
struct Certificate {
  X509Ptr parsed;  // empty when the bytes are not a certificate
};

// Good for a single run, because end moves the result out. It holds a view and two references, so
// the document, the part source and the trust anchors must outlive it.
class Verifier {
 public:
  Verifier(std::string_view document, PackagePartSource& parts, const TrustAnchors& trust)
      : document_(document), parts_(parts), trust_(trust) {}

  SignatureVerification run(const std::optional<std::vector<std::uint8_t>>& package_certificate) {
    std::string parse_error;
    // The local doc owns the tree; doc_, structure_ and the node lists below only point into it
    // and are valid until run returns.
    auto doc = parse_untrusted_xml(document_, &parse_error, kMaxSignatureElements);
    if (!doc) return end(Status::indeterminate("Estrutura inválida: erro de parsing XML (" + parse_error + ")"));
    doc_ = doc->get();
    const xmlNode* root = xmlDocGetRootElement(doc_);
    // Read before the structure is checked, so a malformed signature is still reported under its
    // Id.
    if (has_local_name(root, "Signature"))
      if (auto id = attribute_value(root, "Id")) result_.signature_id = *id;
    auto read = read_signature_structure(root);
    if (auto* reason = std::get_if<std::string>(&read)) return end(Status::indeterminate(std::move(*reason)));
    structure_ = std::get<SignatureStructure>(std::move(read));

    // The algorithm and the certificate details are recorded ahead of the remaining structural
    // checks, so a run that ends early still tells how and by whom the document claims to be
    // signed.
    const xmlNode* method = child_named(structure_.signed_info, "SignatureMethod");
    if (auto algorithm = method ? attribute_value(method, "Algorithm") : std::nullopt)
      result_.algorithm = algorithm_label(*algorithm, result_.legacy_algorithm);
    if (auto failed = read_certificates(package_certificate)) return end(std::move(*failed));
    const auto references = reference_children(structure_.signed_info);
    // Only the first reference is tested for a digest value here; check_signed_references tests
    // each one as it reaches it.
    if (references.empty() || !references[0].digest_value)
      return end(Status::indeterminate("Estrutura inválida: <DigestValue> ausente no <SignedInfo>"));
    const auto signature_text = element_text_of(structure_.signature_value);
    if (!signature_text) return end(Status::indeterminate("Estrutura inválida: <SignatureValue> ausente"));
    if (certificates_.empty())
      return end(Status::indeterminate(
          "Estrutura inválida: <X509Certificate> ausente e nenhum certificado .cer disponível no pacote OPC"));
    // check_signature takes the key of this first entry without a null test, so it must have
    // parsed.
    if (!certificates_[0].parsed)
      return end(Status::indeterminate("Estrutura inválida: certificado X.509 não pôde ser parseado"));
    // Rejecting unknown digest methods here is what lets check_signed_references dereference the
    // algorithm unchecked. An absent method passes, since it falls back to SHA-256 there.
    for (const ReferenceElement& reference : references)
      if (reference.digest_method && !digest_algorithm_of(*reference.digest_method))
        return end(Status::indeterminate("Algoritmo de digest desconhecido: " + *reference.digest_method));
    if (references.size() > kMaxSignedReferences)
      return end(Status::indeterminate("Estrutura inválida: demasiadas referências no <SignedInfo>"));
    const auto signed_info_method = canonicalization_method();
    if (auto* reason = std::get_if<Status>(&signed_info_method)) return end(std::move(*reason));

    // Receives only elements whose digest matched. A Manifest or a signing time elsewhere in the
    // document is not covered by the signature and is therefore not looked at.
    std::vector<const xmlNode*> signed_elements;
    if (auto failed = check_signed_references(references, signed_elements)) return end(std::move(*failed));
    std::vector<const xmlNode*> manifests;
    for (const xmlNode* element : signed_elements) add_manifests(element, manifests);
    std::set<std::string> covered;
    for (const xmlNode* manifest : manifests) {
      // A part that fails its Manifest digest also clears object_digest_ok, so that flag stands
      // for both levels: the signed elements and the parts they list.
      if (auto failure = manifest_failure(manifest, parts_, covered)) {
        result_.object_digest_ok = false;
        return end(Status::invalid(std::move(*failure)));
      }
    }
    // At this point the digests agree with the document, but nothing yet shows that the key holder
    // signed them; signed_info_ok records that separately.
    result_.object_digest_ok = true;

    // Set whenever check_signature returns no Status, so the steps after it can use it without a
    // null test.
    const X509* signer = nullptr;
    if (auto failed = check_signature(std::get<C14nMethod>(signed_info_method), *signature_text, signer))
      return end(std::move(*failed));
    // Elements are tried in reference order and the first one that carries a time supplies it.
    for (const xmlNode* element : signed_elements)
      if (!result_.signing_time) result_.signing_time = signed_time_in(element);
    // A time that is absent or cannot be parsed leaves this empty: the validity period is then not
    // checked against it and the trust path is judged at the current time.
    const auto signing_seconds = result_.signing_time ? parse_signing_time(*result_.signing_time) : std::nullopt;
    if (auto failed = check_signing_time(signing_seconds, signer)) return end(std::move(*failed));
    // Tested before the loop so that a signature covering nothing is Indeterminate rather than
    // Invalid, and does not pass when there are no parts to cover.
    if (covered.empty()) return end(Status::indeterminate("a assinatura não cobre partes do pacote"));
    // Names are looked up in lower case, so "/Word/Document.xml" is sought as "/word/document.xml"
    // and the covered set has to hold lower-case names.
    for (const std::string& part : parts_.parts_to_cover())
      if (!covered.contains(unicode_lower(part)))
        return end(Status::invalid("A parte do pacote " + part + " não está coberta pela assinatura"));
    if (!allows_document_signing(signer))
      return end(Status::indeterminate("O certificado do signatário não permite assinar documentos"));
    return end(check_trust(signer, signing_seconds));
  }

 private:
  // Moves result_ out, so callers must return straight away and not touch it again.
  SignatureVerification end(Status status) {
    result_.status = std::move(status);
    return std::move(result_);
  }

  // The KeyInfo's certificates, else the package's; the first one's details are reported at once.
  std::optional<Status> read_certificates(const std::optional<std::vector<std::uint8_t>>& package_certificate) {
    // Elements without text are skipped and bad base64 ends the run, while bytes that decode but
    // are not a certificate become an empty entry.
    for (const xmlNode* element : structure_.certificates) {
      const auto text = element_text_of(element);
      if (!text) continue;
      const auto der = base64_decode(*text);
      if (!der) return Status::indeterminate("Estrutura inválida: <X509Certificate> não é base64 (texto base64 inválido)");
      certificates_.push_back({parse_certificate_der(*der).certificate});
    }
    // The test is on the elements in the document, not on the entries read: a document with an
    // X509Certificate that has no text does not fall back to the package's certificate.
    if (structure_.certificates.empty() && package_certificate)
      certificates_.push_back({parse_certificate_der(*package_certificate).certificate});
    // Provisional details: check_signature replaces them if a later certificate turns out to
    // verify the signature.
    if (!certificates_.empty() && certificates_[0].parsed) certificate_details(certificates_[0].parsed.get(), result_);
    return std::nullopt;
  }

  std::variant<C14nMethod, Status> canonicalization_method() const {
    const xmlNode* element = child_named(structure_.signed_info, "CanonicalizationMethod");
    const auto algorithm = element ? attribute_value(element, "Algorithm") : std::nullopt;
    if (!algorithm) return Status::indeterminate("Estrutura inválida: <CanonicalizationMethod> ausente no <SignedInfo>");
    if (const auto method = c14n_method_of(*algorithm)) return *method;
    return Status::indeterminate("Método de canonicalização não suportado: " + *algorithm);
  }

  // Every SignedInfo Reference resolved to its element by Id, canonicalised and digested.
  std::optional<Status> check_signed_references(const std::vector<ReferenceElement>& references,
                                                std::vector<const xmlNode*>& signed_elements) {
    for (const ReferenceElement& reference : references) {
      const std::string uri = reference.uri.value_or("");
      // Only "#Id" references are accepted. A missing or empty URI and a lone "#" are both shorter
      // than two characters and end here.
      if (uri.size() < 2 || uri[0] != '#')
        return Status::indeterminate("Referência do <SignedInfo> não suportada: " + (uri.empty() ? "(sem URI)" : uri));
      C14nMethod method = kDefaultC14n;
      // Only canonicalisation methods are accepted as transforms. When several are listed the last
      // one is applied; with none the default stays.
      for (const std::string& transform : reference.transforms) {
        const auto named = c14n_method_of(transform);
        if (!named) return Status::indeterminate("Transformação não suportada na referência " + uri + ": " + transform);
        method = *named;
      }
      if (!reference.digest_value) return Status::indeterminate("Estrutura inválida: <DigestValue> ausente no <SignedInfo>");
      const auto algorithm = digest_algorithm_of(reference.digest_method.value_or(std::string(kSha256Algorithm)));
      // Drops the '#', so "#idPackageObject" is looked up as "idPackageObject".
      const auto target = structure_.by_id.find(uri.substr(1));
      if (target == structure_.by_id.end())
        return Status::indeterminate("Referência do <SignedInfo> não resolvida: " + uri);
      const auto canonical = canonical_form(doc_, target->second, method);
      const std::string local_name(reinterpret_cast<const char*>(target->second->name));
      // An element that cannot be canonicalised is treated like a digest mismatch. The algorithm
      // is known to be present because run rejected unknown ones.
      if (!canonical || !digest_matches(*canonical, target->second, *algorithm, *reference.digest_value)) {
        result_.object_digest_ok = false;
        return Status::invalid("Digest do <" + local_name + "> não corresponde ao <DigestValue>: o conteúdo assinado foi alterado");
      }
      signed_elements.push_back(target->second);
    }
    return std::nullopt;
  }

  // The SignatureValue over the canonical SignedInfo, under the key of the first certificate that
  // verifies it; that certificate is the signer whose details are reported.
  std::optional<Status> check_signature(C14nMethod method, const std::string& signature_text, const X509*& signer) {
    const auto signature = base64_decode(signature_text);
    if (!signature) return Status::indeterminate("Estrutura inválida: <SignatureValue> não é base64 (texto base64 inválido)");
    EVP_PKEY* first_key = X509_get0_pubkey(certificates_[0].parsed.get());
    // With a single certificate an unsupported key settles the matter at once. With more, another
    // one may still verify, so the verdict waits until all have been tried.
    if (auto unsupported = unsupported_rsa_key(first_key); unsupported && certificates_.size() == 1)
      return Status::indeterminate("Estrutura inválida: chave pública RSA não suportada (" + *unsupported + ")");
    const auto canonical = canonical_form(doc_, structure_.signed_info, method);
    if (canonical) {
      const auto forms = accepted_forms(*canonical, structure_.signed_info);
      for (const Certificate& certificate : certificates_) {
        if (!certificate.parsed) continue;
        EVP_PKEY* key = X509_get0_pubkey(certificate.parsed.get());
        if (unsupported_rsa_key(key)) continue;
        if (!rsa_verifies_any(forms, result_.legacy_algorithm, key, *signature)) continue;
        signer = certificate.parsed.get();
        // The first certificate's details were filled in by read_certificates; only a different
        // signer needs them written again.
        if (&certificate != &certificates_[0]) certificate_details(signer, result_);
        result_.signed_info_ok = true;
        return std::nullopt;
      }
    }
    // No certificate verified. If the first key could not be tried at all, the signature is
    // undecided rather than wrong, hence Indeterminate.
    if (auto unsupported = unsupported_rsa_key(first_key))
      return Status::indeterminate("Estrutura inválida: chave pública RSA não suportada (" + *unsupported + ")");
    result_.signed_info_ok = false;
    if (result_.legacy_algorithm && structure_.certificates.empty()) return Status::indeterminate(kLegacyReason);
    return Status::invalid("Assinatura RSA do <SignedInfo> não verifica contra a chave pública do certificado");
  }

  // Both ends of the validity period are included: for a period of 1000..2000, a signing time of
  // 2000 passes and 2001 is Invalid. If either date cannot be read, cert_valid_at_signing stays
  // unset and the run goes on.
  std::optional<Status> check_signing_time(const std::optional<std::int64_t>& seconds, const X509* certificate) {
    if (!seconds) return std::nullopt;
    const auto not_before = asn1_time_seconds(X509_get0_notBefore(certificate));
    const auto not_after = asn1_time_seconds(X509_get0_notAfter(certificate));
    if (!not_before || !not_after) return std::nullopt;
    result_.cert_valid_at_signing = *not_before <= *seconds && *seconds <= *not_after;
    if (*result_.cert_valid_at_signing) return std::nullopt;
    // signing_time is present whenever seconds is, since run derives one from the other.
    return Status::invalid("Data de assinatura (" + *result_.signing_time + ") fora da validade do certificado (" +
                           std::to_string(*not_before) + ".." + std::to_string(*not_after) + ")");
  }

  // A path from the signer through any certificate the document or package carries to a trust anchor.
  Status check_trust(const X509* signer, const std::optional<std::int64_t>& signing_seconds) {
    // Borrowed pointers; certificates_ keeps ownership.
    std::vector<X509*> intermediates;
    for (const Certificate& certificate : certificates_)
      if (certificate.parsed && certificate.parsed.get() != signer) intermediates.push_back(certificate.parsed.get());
    // A signature with a usable time is judged as of that time, so its certificate may have
    // expired since.
    const std::int64_t at = signing_seconds.value_or(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // The cast is sound because signer points at an object certificates_ holds as non-const.
    const auto path = trust_.check_path(const_cast<X509*>(signer), intermediates, at);
    if (path.untrusted_reason)
      return Status::indeterminate("O certificado não foi emitido por uma autoridade de confiança (" +
                                   *path.untrusted_reason + ")");
    // A certificate beside the signer's path could be taken for the signer by whoever reads KeyInfo.
    if (!path.every_intermediate_on_path)
      return Status::indeterminate("Estrutura inválida: <KeyInfo> traz certificados fora da cadeia do signatário");
    return Status::valid();
  }

  std::string_view document_;
  PackagePartSource& parts_;
  const TrustAnchors& trust_;
  // Not owned: the tree belongs to a local in run.
  xmlDoc* doc_ = nullptr;
  SignatureStructure structure_;
  std::vector<Certificate> certificates_;
  SignatureVerification result_;
};

}  // namespace

// A fresh Verifier for each call, so no state passes from one signature to the next.
SignatureVerification verify_signature_xml(std::string_view document,
                                           const std::optional<std::vector<std::uint8_t>>& package_certificate,
                                           PackagePartSource& parts, const TrustAnchors& trust) {
  return Verifier(document, parts, trust).run(package_certificate);
}

}  // namespace tavro::sign
