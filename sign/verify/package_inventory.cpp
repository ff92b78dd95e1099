/*
 * Indexes a ZIP package once, in the constructor, and answers later questions from that index and
 * the archive, which is held by reference and must outlive the inventory. Lookups use lower-case
 * entry names, without the leading "/" that part names carry. Signatures are established in two
 * independent ways: by entry name, which fills signature_parts_, and by following relationships
 * from the package through its origin, which fills reached_. A caller can compare the two through
 * reached_from_origin.
 */
#include "sign/verify/package_inventory.hpp"

#include "core/dwfx/package_names.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"
#include "sign/opc/opc_names.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/opc/xml_document.hpp"
#include "sign/verify/signed_values.hpp"

namespace tavro::sign {
namespace {

bool is_signature_part_name(std::string_view name) {
  return name.find("xml-signature/") != std::string_view::npos && name.ends_with(".psdsxs");
}

// "sigs/a.psdsxs" gives "sigs/_rels/a.psdsxs.rels", and an entry at the root gives "_rels/" and
// its name with no folder before it.
std::string rels_entry_of(std::string_view entry) {
  const std::string_view folder = dwfx::folder_of(entry);
  return (folder.empty() ? std::string() : std::string(folder) + "/") + "_rels/" +
         std::string(dwfx::file_name_of(entry)) + ".rels";
}

}  // namespace

// From folder "a/b", the target "../c.xml" becomes "a/b/../c.xml"; ".." removes "b" and the result
// is "a/c.xml". A ".." with nothing left to remove is dropped, so the result never climbs above
// the root.
std::string resolved_target(std::string_view source_folder, std::string_view target) {
  const std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                                    : std::string(source_folder) + "/" + std::string(target);
  std::vector<std::string_view> kept;
  // The kept segments are views into path, which therefore has to live until out is built.
  const std::string_view view(path);
  for (std::size_t start = 0; start <= view.size();) {
    const std::size_t slash = std::min(view.find('/', start), view.size());
    const std::string_view segment = view.substr(start, slash - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string_view segment : kept) out += (out.empty() ? "" : "/") + std::string(segment);
  return out;
}

PackageInventory::PackageInventory(ZipArchive& archive) : archive_(archive) {
  // This index comes first because targets and certificate_part_of, called below, find entries
  // through it. emplace keeps the earlier entry when two names are equivalent, and only the first
  // such clash is remembered.
  for (std::size_t i = 0; i < archive_.size(); ++i)
    if (!by_lower_name_.emplace(unicode_lower(archive_.name(i)), i).second && !equivalent_name_)
      equivalent_name_ = archive_.name(i);
  if (const auto index = archive_.find(kContentTypesPart))
    if (auto bytes = archive_.read(*index, kMaxPackageXmlBytes)) content_types_ = ContentTypes::parse(text_of(*bytes));
  excluded_.insert(unicode_lower(kContentTypesPart));
  // Two hops are followed: the package relationships name the origins, and each origin's own
  // relationships name signatures. targets already returns lower-case names, so they go into the
  // sets unchanged.
  for (const std::string& origin : targets(kPackageRelationshipsPart, "", kOriginRelationship)) {
    excluded_.insert(origin);
    const std::string origin_rels = unicode_lower(rels_entry_of(origin));
    excluded_.insert(origin_rels);
    // Signatures found here are recorded but not excluded; the loop below excludes by entry name.
    for (std::string& signature : targets(origin_rels, dwfx::folder_of(origin), kSignatureRelationship))
      reached_.insert(std::move(signature));
  }
  for (const std::string& name : archive_.names()) {
    if (!is_signature_part_name(name)) continue;
    signature_parts_.push_back(name);
    excluded_.insert(unicode_lower(name));
    excluded_.insert(unicode_lower(rels_entry_of(name)));
    if (auto certificate = certificate_part_of(name)) excluded_.insert(unicode_lower(*certificate));
  }
}

std::vector<std::string> PackageInventory::targets(std::string_view rels_entry, std::string_view source_folder,
                                                   std::string_view type) const {
  std::vector<std::string> found;
  const auto index = entry_of("/" + std::string(rels_entry));
  // A relationships entry that is missing, unreadable, not valid UTF-8 or not parseable gives an
  // empty list, the same as one without matching relationships.
  if (!index) return found;
  auto bytes = archive_.read(*index, kMaxPackageXmlBytes);
  if (!bytes || !is_valid_utf8(text_of(*bytes))) return found;
  const auto doc = parse_untrusted_xml(text_of(*bytes));
  if (!doc) return found;
  for_each_element(xmlDocGetRootElement(doc->get()), [&](const xmlNode* element) {
    // An element without a Type compares unequal to the wanted type, so it is skipped as well.
    if (!has_local_name(element, "Relationship") || attribute_value(element, "Type") != type) return;
    if (const auto target = attribute_value(element, "Target"))
      found.push_back(unicode_lower(resolved_target(source_folder, *target)));
  });
  return found;
}

bool PackageInventory::reached_from_origin(std::string_view signature_part) const {
  return reached_.contains(unicode_lower(signature_part));
}

std::vector<std::string> PackageInventory::parts_to_cover() const {
  std::vector<std::string> parts;
  // Names ending in "/" are folder entries. The comparison is in lower case, but the name returned
  // keeps the archive's spelling.
  for (const std::string& name : archive_.names())
    if (!name.empty() && !name.ends_with('/') && !excluded_.contains(unicode_lower(name))) parts.push_back("/" + name);
  return parts;
}

std::optional<std::string> PackageInventory::content_type(std::string_view part_name) const {
  if (!content_types_) return std::nullopt;
  return content_types_->of_part(part_name);
}

std::optional<std::size_t> PackageInventory::entry_of(std::string_view part_name) const {
  // Entry names have no leading "/", so callers that hold one must add it before asking.
  if (!part_name.starts_with('/')) return std::nullopt;
  const auto found = by_lower_name_.find(unicode_lower(part_name.substr(1)));
  if (found == by_lower_name_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> PackageInventory::certificate_part_of(std::string_view signature_part) const {
  const auto index = entry_of("/" + rels_entry_of(signature_part));
  if (!index) return std::nullopt;
  auto bytes = archive_.read(*index, kMaxPackageXmlBytes);
  if (!bytes || !is_valid_utf8(text_of(*bytes))) return std::nullopt;
  const auto doc = parse_untrusted_xml(text_of(*bytes));
  if (!doc) return std::nullopt;
  std::optional<std::string> target;
  for_each_element(xmlDocGetRootElement(doc->get()), [&](const xmlNode* element) {
    // Returning does not stop the walk, so this test keeps the first match. A certificate
    // relationship without a Target leaves target empty, and the search goes on.
    if (target || !has_local_name(element, "Relationship")) return;
    const auto type = attribute_value(element, "Type");
    if (type && type->find("digital-signature/certificate") != std::string::npos) target = attribute_value(element, "Target");
  });
  if (!target) return std::nullopt;
  const auto entry = entry_of("/" + resolved_target(dwfx::folder_of(signature_part), *target));
  if (!entry) return std::nullopt;
  // The archive's own spelling is returned, which may differ in case from the relationship's
  // target.
  return archive_.name(*entry);
}

}  // namespace tavro::sign
