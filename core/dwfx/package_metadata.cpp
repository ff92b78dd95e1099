/*
 * Reads the descriptive parts of a package into model objects. Each of the three package readers
 * finds its parts by name through PackageParts, takes their text and passes it to a parser that
 * works on text alone, so the parsers can be used without a package. The readers do not depend on
 * each other and may run in any order. Failures end in empty or partly filled results instead of
 * errors.
 */
#include "core/dwfx/package_metadata.hpp"

#include "core/dwfx/package_certificate.hpp"
#include "core/dwfx/package_xml.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/model/annotation_entry_json.hpp"
#include "core/support/base64.hpp"
#include "core/support/json.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwfx {
namespace {

constexpr std::string_view kSignaturePrefix = "package/services/digital-signature/xml-signature/";
constexpr std::string_view kExactAnnotations = "Documents/1/annotations.json";

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Empty text, a blank part or a JSON error all give no annotations.
std::vector<AnnotationEntry> annotations_from_text(std::string_view text) {
  auto json = parse_json_strict(text);
  if (!json) return {};
  auto entries = annotation_entries_from_json(*json);
  if (!entries) return {};
  return std::move(entries).value();
}

// The signer's certificate as the signature's own KeyInfo gives it: the first one of its X509Data,
// where signers put theirs before the issuers'. Certificates anywhere else in the part name nobody.
// Nothing is verified here: the verification report names the certificate whose key verified it.
std::string key_info_certificate(pugi::xml_node signature) {
  // The caller passes the document's root element; with any other root no certificate is reported.
  // Each level below looks at direct children only, so a certificate nested elsewhere is not
  // picked up.
  if (!is_element(signature, "Signature")) return {};
  for (pugi::xml_node key_info : signature.children()) {
    if (!is_element(key_info, "KeyInfo")) continue;
    for (pugi::xml_node data : key_info.children()) {
      if (!is_element(data, "X509Data")) continue;
      for (pugi::xml_node element : data.children()) {
        if (!is_element(element, "X509Certificate")) continue;
        // Base64 in XML is often broken into lines, so white space is dropped before the text goes
        // to the decoder.
        std::string compact;
        if (const auto text = element_text(element))
          for (const char c : *text)
            if (!is_xml_space(c)) compact += c;
        // An element without content does not end the search: the next X509Certificate is tried,
        // also in a later X509Data or KeyInfo.
        if (!compact.empty()) return compact;
      }
    }
  }
  return {};
}

}  // namespace

std::optional<std::map<std::string, std::string>> parse_property_list(std::string_view text) {
  const auto document = parse_part_xml(text);
  if (!document) return std::nullopt;
  std::map<std::string, std::string> properties;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    if (!is_element(element, "Property")) return;
    const auto name = attribute(element, "name");
    const auto text = element_text(element);
    // When a name occurs twice, the later element in the walk replaces the earlier one.
    if (name && text) properties[std::string(*name)] = std::string(*text);
  });
  return properties;
}

DocumentMetadata read_package_properties(PackageParts& parts) {
  DocumentMetadata metadata;
  const auto index = parts.first_ending_with("DWFProperties.xml");
  if (!index) return metadata;
  const auto& text = parts.text(*index);
  if (!text) return metadata;
  const auto properties = parse_property_list(*text);
  if (!properties) return metadata;
  // The map is sorted, so the properties come out in byte order of their names, not in document
  // order.
  for (const auto& [name, value] : *properties) metadata.properties.emplace_back(name, value);
  if (const auto vendor = properties->find("SourceProductName"); vendor != properties->end())
    metadata.source_product_vendor = vendor->second;
  return metadata;
}

std::optional<PackageSignature> read_signature_part(std::string_view part_text) {
  const auto document = parse_part_xml(part_text);
  if (!document) return std::nullopt;
  PackageSignature signature;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    if (is_element(element, "SigningTime")) {
      // With several SigningTime elements that have text, the last one visited wins.
      if (const auto text = element_text(element)) signature.signing_time = std::string(trim_white_space(*text));
    } else if (is_element(element, "SignatureMethod")) {
      if (const auto uri = attribute(element, "Algorithm")) {
        // Keeps only the fragment: a URI ending in "#rsa-sha256" gives "rsa-sha256". Without a '#'
        // the whole URI is kept.
        const auto hash = uri->rfind('#');
        signature.algorithm = std::string(hash == std::string_view::npos ? *uri : uri->substr(hash + 1));
      }
    }
  });
  const std::string certificate = key_info_certificate(document->document_element());
  if (!signature.signing_time) {
    // The OPC form: the first Value inside a SignatureTime.
    bool found = false;
    for_each_descendant(*document, [&](pugi::xml_node element) {
      if (found || !is_element(element, "SignatureTime")) return;
      for_each_descendant(element, [&](pugi::xml_node inner) {
        if (found || !is_element(inner, "Value")) return;
        // Set before the text is read, so the first Value decides even when it has no text. The
        // callback cannot stop the walk, so the flag makes the remaining visits return at once.
        found = true;
        if (const auto text = element_text(inner)) signature.signing_time = std::string(trim_white_space(*text));
      });
    });
  }
  // If decoding or parsing fails, the signer fields stay unset, but the signature is still
  // returned with its method and time.
  if (!certificate.empty()) {
    if (const auto der = base64_decode(certificate)) {
      if (const auto summary = read_certificate_summary(*der)) {
        signature.signer_name = summary->signer_name;
        signature.organization = summary->organization;
        signature.cert_valid_from = summary->valid_from;
        signature.cert_valid_until = summary->valid_until;
      }
    }
  }
  return signature;
}

std::vector<PackageSignature> read_package_signatures(PackageParts& parts) {
  std::vector<PackageSignature> signatures;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts.name(i);
    if (!name.starts_with(kSignaturePrefix) || !name.ends_with(".psdsxs")) continue;
    const auto& text = parts.text(i);
    // A part whose text is unavailable or not XML is left out of the list; the others keep the
    // order of the package's parts.
    if (!text) continue;
    if (auto signature = read_signature_part(*text)) {
      // Part names are matched here without a leading '/', as the prefix shows, so it is added for
      // the listing.
      signature->part_name = "/" + name;
      signatures.push_back(std::move(*signature));
    }
  }
  return signatures;
}

std::vector<AnnotationEntry> read_package_annotations(PackageParts& parts) {
  if (const auto exact = parts.find(kExactAnnotations)) {
    const auto& text = parts.text(*exact);
    // Only a missing, unavailable or blank part leads to the search below. Text that is present
    // but malformed gives an empty list at once.
    if (text && !trim_white_space(*text).empty()) return annotations_from_text(*text);
  }
  const auto index = parts.first_ending_with("annotations.json");
  if (!index) return {};
  const auto& text = parts.text(*index);
  // The suffix search also matches the exact name, so it may return the same blank part again.
  if (!text || trim_white_space(*text).empty()) return {};
  return annotations_from_text(*text);
}

}  // namespace tavro::dwfx
