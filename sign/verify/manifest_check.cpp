/*
 * Verifies a Manifest's references in order and stops at the first that fails, returning a message
 * for the user in Portuguese. The part name and signed content type are split out of each URI, the
 * part is fetched or digested through PackagePartSource, and its digest is compared with the
 * signed one. The caller owns the covered set and passes it on from one Manifest to the next, so
 * after a failure it holds the names met so far, including the failing one if it was new.
 */
#include "sign/verify/manifest_check.hpp"

#include <libxml/c14n.h>

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/lower_case.hpp"
#include "sign/opc/opc_names.hpp"
#include "sign/opc/relationships_transform.hpp"
#include "sign/opc/xml_document.hpp"
#include "sign/verify/signed_values.hpp"
#include "sign/xmldsig/dsig_names.hpp"

namespace tavro::sign {
namespace {

constexpr std::string_view kContentTypeQuery = "ContentType=";

std::string changed(const std::string& part) {
  return "A parte do pacote " + part + " foi alterada ou não existe";
}

// Only direct children of the transform are looked at, and a selector without its attribute adds
// nothing.
RelationshipSelection selection_of(const xmlNode* transform) {
  RelationshipSelection selection;
  for (const xmlNode* child = transform->children; child; child = child->next) {
    if (has_local_name(child, "RelationshipReference")) {
      if (auto id = attribute_value(child, "SourceId")) selection.source_ids.push_back(*id);
    } else if (has_local_name(child, "RelationshipsGroupReference")) {
      if (auto type = attribute_value(child, "SourceType")) selection.source_types.push_back(*type);
    }
  }
  return selection;
}

// The transforms list is compared as algorithm identifiers, so the element has to be found again
// to reach the selectors inside it.
const xmlNode* first_transform(const xmlNode* reference) {
  for (const xmlNode* part = reference->children; part; part = part->next)
    if (has_local_name(part, "Transforms"))
      for (const xmlNode* transform = part->children; transform; transform = transform->next)
        if (has_local_name(transform, "Transform")) return transform;
  return nullptr;
}

std::optional<std::string> canonical_xml(const std::vector<std::uint8_t>& bytes) {
  const auto doc = parse_untrusted_xml(text_of(bytes));
  if (!doc) return std::nullopt;
  xmlChar* out = nullptr;
  // The null node set takes in the whole document, and the zero before the output pointer leaves
  // comments out. libxml2 allocates the output, which is why it is copied and then released with
  // xmlFree.
  const int size = xmlC14NDocDumpMemory(doc->get(), nullptr, XML_C14N_1_0, nullptr, 0, &out);
  if (size < 0) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
  xmlFree(out);
  return text;
}

// The digest of the part after the reference's transforms, or nothing when they cannot be applied.
std::optional<std::vector<std::uint8_t>> transformed_digest(const ReferenceElement& reference,
                                                            const std::string& part_name, DigestAlgorithm algorithm,
                                                            PackagePartSource& parts) {
  const auto& transforms = reference.transforms;
  // Without transforms the stored bytes are what was signed, so the source digests them and the
  // part is not loaded here.
  if (transforms.empty()) return parts.digest(part_name, algorithm);
  const auto bytes = parts.read(part_name);
  if (!bytes) return std::nullopt;
  std::optional<std::string> output;
  // The relationships transform may stand alone or be followed by C14N; its output is digested
  // directly in both cases. Any other chain leaves output empty, which fails the reference.
  if (transforms[0] == kRelationshipTransform && (transforms.size() == 1 || (transforms.size() == 2 && transforms[1] == kC14nAlgorithm)))
    output = transformed_relationships(text_of(*bytes), selection_of(first_transform(reference.element)));
  else if (transforms.size() == 1 && transforms[0] == kC14nAlgorithm)
    output = canonical_xml(*bytes);
  if (!output) return std::nullopt;
  return digest_of(algorithm, bytes_of(*output));
}

}  // namespace

// The ending decides, whatever its case: "#SHA256" gives Sha256, while "#rsa-sha256" gives nothing
// because "#" must stand right before the name.
std::optional<DigestAlgorithm> digest_algorithm_of(const std::string& method) {
  const std::string lower = ascii_lower(method);
  if (lower.ends_with("#sha256")) return DigestAlgorithm::Sha256;
  if (lower.ends_with("#sha1")) return DigestAlgorithm::Sha1;
  return std::nullopt;
}

std::optional<std::string> manifest_failure(const xmlNode* manifest, PackagePartSource& parts,
                                            std::set<std::string>& covered) {
  for (const ReferenceElement& reference : reference_children(manifest)) {
    const std::string uri = reference.uri.value_or("");
    const std::size_t query = uri.find('?');
    // For "/a.xml?ContentType=text/xml", query is 6, the part name "/a.xml" and the type, from
    // position 19, "text/xml". Without "?" the whole URI is the part name and the type stays
    // empty, which fails below.
    const std::string part_name = uri.substr(0, query);
    if (!part_name.starts_with('/')) return changed(uri.empty() ? "(sem URI)" : uri);
    // The name goes in before the part is checked, and in lower case, so "/A.xml" after "/a.xml"
    // is a repeat.
    if (!covered.insert(unicode_lower(part_name)).second) return "A parte do pacote " + part_name + " é referida mais de uma vez";
    const std::string signed_type = query == std::string::npos || !std::string_view(uri).substr(query + 1).starts_with(kContentTypeQuery)
                                        ? std::string()
                                        : uri.substr(query + 1 + kContentTypeQuery.size());
    // The digest covers the content but not its type, so the type needs this comparison of its
    // own.
    if (signed_type.empty() || parts.content_type(part_name) != signed_type)
      return "O tipo de conteúdo da parte do pacote " + part_name + " não corresponde ao assinado";
    const auto algorithm = reference.digest_method ? digest_algorithm_of(*reference.digest_method) : std::nullopt;
    if (!algorithm || !reference.digest_value) return changed(part_name);
    const auto digest = transformed_digest(reference, part_name, *algorithm, parts);
    if (!digest || base64_encode(*digest) != *reference.digest_value) return changed(part_name);
  }
  return std::nullopt;
}

}  // namespace tavro::sign
