#pragma once

// Names of package parts: zip entry names compared byte for byte, split at their last '/'.

#include <string>
#include <string_view>
#include <vector>

namespace tavro::dwfx {

// Text before the last '/', empty without one.
std::string_view folder_of(std::string_view name);
// Text after the last '/', the whole name without one.
std::string_view file_name_of(std::string_view name);
// The file name of the folder.
std::string_view parent_folder_name_of(std::string_view name);

// Every "../" removed; no folder is taken off (a/../b gives a/b).
std::string strip_parent_refs(std::string_view path);

// The key under which the manifest and the descriptors name a sheet: the section name after "sections/",
// "page-N" for a Pages/N.fpage part, else empty.
std::string page_part_key(std::string_view path);

// Where a resource reference may lie: as written (leading '/' dropped), inside folder, beside folder.
std::vector<std::string> resource_candidates(std::string_view reference, std::string_view folder);

// The reference resolved against folder as a relative part URI ("." and ".." segments applied); an
// absolute reference starts from the package root. Empty when ".." climbs above the root.
std::string resolve_part_reference(std::string_view reference, std::string_view folder);

// name equals suffix, or ends with '/' followed by suffix.
bool ends_on_folder_boundary(std::string_view name, std::string_view suffix);

}  // namespace tavro::dwfx
