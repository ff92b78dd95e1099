/*
 * Turns a parsed signature document into the few nodes later checks need, or a message saying why
 * its shape is refused. One walk over the tree counts the key elements and indexes the Ids; only
 * when the counts are right are the nodes picked, from fixed places under the root. The returned
 * nodes point into the libxml2 tree, so the document must outlive the structure.
 */
#include "sign/verify/signature_structure.hpp"

#include "sign/opc/xml_document.hpp"
#include "sign/verify/signed_values.hpp"

namespace tavro::sign {
namespace {

std::string invalid_structure(const std::string& what) { return "Estrutura inválida: " + what; }

}  // namespace

std::variant<SignatureStructure, std::string> read_signature_structure(const xmlNode* root) {
  SignatureStructure structure;
  std::size_t signatures = 0, signed_infos = 0, signature_values = 0, objects = 0;
  std::string repeated_id;
  for_each_element(root, [&](const xmlNode* element) {
    signatures += has_local_name(element, "Signature");
    signed_infos += has_local_name(element, "SignedInfo");
    signature_values += has_local_name(element, "SignatureValue");
    objects += has_local_name(element, "Object");
    // emplace keeps the element that came first for an Id, and only the first repeated Id is
    // remembered for the message.
    if (auto id = attribute_value(element, "Id"))
      if (!structure.by_id.emplace(*id, element).second && repeated_id.empty()) repeated_id = *id;
  });
  if (signatures > 1) return invalid_structure("mais de um elemento <Signature>");
  if (signed_infos > 1) return invalid_structure("mais de um elemento <SignedInfo>");
  if (signature_values > 1) return invalid_structure("mais de um elemento <SignatureValue>");
  if (!repeated_id.empty()) return invalid_structure("Id repetido (" + repeated_id + ")");
  // A null root also ends here, since the walk then counts nothing, so root is not null where its
  // children are read below.
  if (objects == 0) return invalid_structure("<Object> não encontrado");
  if (signed_infos == 0) return invalid_structure("<SignedInfo> não encontrado");
  if (!has_local_name(root, "Signature")) return invalid_structure("<Signature> não é o elemento raiz");
  structure.signature = root;
  // The count covers the whole tree, so a lone SignedInfo nested deeper passes it; looking only at
  // direct children catches that case.
  structure.signed_info = child_named(root, "SignedInfo");
  if (!structure.signed_info) return invalid_structure("<SignedInfo> fora do <Signature>");
  // A missing SignatureValue is not refused here: the pointer stays null and users of the
  // structure must test it.
  structure.signature_value = child_named(root, "SignatureValue");
  // KeyInfo is not counted, so certificates from several KeyInfo or X509Data elements join one
  // list in document order.
  for (const xmlNode* key_info = root->children; key_info; key_info = key_info->next) {
    if (!has_local_name(key_info, "KeyInfo")) continue;
    for (const xmlNode* data = key_info->children; data; data = data->next)
      if (has_local_name(data, "X509Data"))
        for (const xmlNode* item = data->children; item; item = item->next)
          if (has_local_name(item, "X509Certificate")) structure.certificates.push_back(item);
  }
  return structure;
}

}  // namespace tavro::sign
