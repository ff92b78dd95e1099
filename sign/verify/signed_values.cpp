#include "sign/verify/signed_values.hpp"

#include <cstring>

#include "core/support/white_space.hpp"
#include "sign/opc/xml_document.hpp"
#include "sign/verify/signing_time.hpp"

namespace tavro::sign {
namespace {

std::optional<std::string> trimmed_text(const xmlNode* element) {
  auto text = element_text(element);
  if (!text) return std::nullopt;
  return std::string(trim_white_space(*text));
}

}  // namespace

bool has_local_name(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->name &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::optional<std::string> element_text(const xmlNode* element) {
  const xmlNode* child = element->children;
  if (!child || (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) || !child->content)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(child->content));
}

bool in_signed_info_reference(const xmlNode* node) {
  for (const xmlNode* up = node->parent; up; up = up->parent) {
    if (up->type != XML_ELEMENT_NODE) continue;
    if (has_local_name(up, "Object") || has_local_name(up, "Manifest")) return false;
    if (has_local_name(up, "Reference")) return has_local_name(up->parent, "SignedInfo");
  }
  return false;
}

SignedValues gather_signed_values(const xmlNode* root) {
  SignedValues values;
  for_each_element(root, [&](const xmlNode* element) {
    if (has_local_name(element, "Value")) {
      if (!values.signing_time && (has_local_name(element->parent, "SigningTime") ||
                                   has_local_name(element->parent, "SignatureTime")))
        if (auto text = trimmed_text(element)) values.signing_time = std::move(text);
    } else if (has_local_name(element, "SigningTime") || has_local_name(element, "SignatureTime")) {
      for (const xmlNode* child = element->children; child; child = child->next)
        if (has_local_name(child, "Value"))
          if (auto text = trimmed_text(child)) values.signing_time = std::move(text);
      if (!values.signing_time)
        if (auto text = trimmed_text(element); text && !text->empty()) values.signing_time = std::move(text);
    } else if (has_local_name(element, "DigestValue")) {
      if (!values.digest_value && in_signed_info_reference(element))
        if (auto text = element_text(element)) values.digest_value = strip_ascii_whitespace(*text);
    } else if (has_local_name(element, "DigestMethod")) {
      if (!values.digest_method && in_signed_info_reference(element))
        values.digest_method = attribute_value(element, "Algorithm");
    } else if (has_local_name(element, "SignatureValue")) {
      if (!values.signature_value)
        if (auto text = element_text(element)) values.signature_value = strip_ascii_whitespace(*text);
    } else if (has_local_name(element, "SignatureMethod")) {
      if (!values.signature_method) values.signature_method = attribute_value(element, "Algorithm");
    } else if (has_local_name(element, "X509Certificate")) {
      if (auto text = element_text(element)) {
        if (!values.certificate_text) values.certificate_text = strip_ascii_whitespace(*text);
        values.all_certificate_texts.push_back(strip_ascii_whitespace(*text));
      }
    }
  });
  return values;
}

std::vector<ReferenceElement> reference_children(const xmlNode* parent) {
  std::vector<ReferenceElement> references;
  for (const xmlNode* child = parent->children; child; child = child->next) {
    if (!has_local_name(child, "Reference")) continue;
    ReferenceElement reference;
    reference.element = child;
    reference.uri = attribute_value(child, "URI");
    for (const xmlNode* part = child->children; part; part = part->next) {
      if (has_local_name(part, "Transforms")) {
        for (const xmlNode* transform = part->children; transform; transform = transform->next)
          if (has_local_name(transform, "Transform"))
            reference.transforms.push_back(attribute_value(transform, "Algorithm").value_or(""));
      } else if (has_local_name(part, "DigestMethod")) {
        if (!reference.digest_method) reference.digest_method = attribute_value(part, "Algorithm");
      } else if (has_local_name(part, "DigestValue")) {
        if (auto text = element_text(part); text && !reference.digest_value)
          reference.digest_value = strip_ascii_whitespace(*text);
      }
    }
    references.push_back(std::move(reference));
  }
  return references;
}

}  // namespace tavro::sign
