#pragma once

// The images and fonts a sheet's primitives name, found among the package's parts.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dwfx/package_parts.hpp"
#include "core/model/content_budget.hpp"
#include "core/model/document.hpp"

namespace tavro::dwfx {

std::string image_mime_for_name(std::string_view name);
std::string font_mime_for_name(std::string_view name);

// Undoes the XPS font obfuscation in place with the key held in the hexadecimal digits of name;
// false, data untouched, when name holds fewer than 32 digits or data is shorter than 32 bytes.
bool deobfuscate_odttf(std::span<std::uint8_t> data, std::string_view name);

// One resource per name (names sorted, repeats dropped) that leads to a readable, non-empty part of
// at most kMaxImageBytes; folder is the fixed page's folder. Each is charged to budget once per time
// names holds it, and one it refuses is left out.
std::vector<Resource> load_images(PackageParts& parts, std::vector<std::string> names, std::string_view folder,
                                  ContentBudget& budget);
// Font programs freed of the obfuscation, by part and key, so that every sheet naming a font shares
// one copy of it (and so one encoding of it in every output).
using FontPrograms = std::map<std::pair<std::size_t, std::string>, SharedBytes>;

// Fonts are looked for only where resource_candidates says; names in skip (already resources) are passed over.
std::vector<Resource> load_fonts(PackageParts& parts, FontPrograms& programs, std::vector<std::string> uris,
                                 std::string_view folder, const std::vector<Resource>& skip, ContentBudget& budget);

}  // namespace tavro::dwfx
