#pragma once

#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <libxml/tree.h>

namespace tavro::sign {

// The elements of a parsed signature document that the checks read, each in the one place XML-DSig
// puts it, so that nothing is read from a second copy elsewhere in the document.
struct SignatureStructure {
  const xmlNode* signature = nullptr;        // the root element
  const xmlNode* signed_info = nullptr;      // its SignedInfo child
  const xmlNode* signature_value = nullptr;  // its SignatureValue child, when there is one
  std::vector<const xmlNode*> certificates;  // X509Certificate elements of its KeyInfo, in order
  std::unordered_map<std::string, const xmlNode*> by_id;  // every element with an Id attribute
};

// The structure, or the reason the document is not one signature: a second Signature, SignedInfo or
// SignatureValue, two elements with one Id, or a SignedInfo out of place.
std::variant<SignatureStructure, std::string> read_signature_structure(const xmlNode* root);

}  // namespace tavro::sign
