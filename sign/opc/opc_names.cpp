/*
 * Recognises a relationships part by path alone, ignoring one leading slash:
 * "word/_rels/document.xml.rels" passes, but "my_rels/a.rels" does not, since the folder must be
 * exactly "_rels".
 */
#include "sign/opc/opc_names.hpp"

namespace tavro::sign {

bool is_relationships_part_name(std::string_view entry_name) {
  if (entry_name.starts_with('/')) entry_name.remove_prefix(1);
  if (!entry_name.ends_with(".rels")) return false;
  const std::size_t slash = entry_name.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view folder = entry_name.substr(0, slash);
  return folder == "_rels" || folder.ends_with("/_rels");
}

}  // namespace tavro::sign
