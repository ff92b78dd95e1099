#pragma once

#include <filesystem>
#include <string>

#include "converter/fallback_font.hpp"
#include "converter/package_archive.hpp"
#include "converter/page_resource_map.hpp"
#include "core/model/document.hpp"

namespace tavro::converter {

// Writes the document as a DWFx package: one fixed page per sheet with its images and fonts, a manifest
// of the sheet names and the annotations part. The package replaces the file at path only once it is
// complete; on failure the file there is left as it was. The error is the failing component's text.
Result<Unit, std::string> write_dwfx(const Document& document, const std::filesystem::path& path);

// The package's bytes, as write_dwfx puts them in the file (which it writes part by part, never holding
// the package whole). The texts whose font the sheets do not carry
// are written in the fallback font of their family, one part for each such font of the package.
Result<std::vector<std::uint8_t>, std::string> dwfx_package_bytes(
    const Document& document, const FallbackFonts& fallback_fonts = system_fallback_font);

// Adds the image and font parts of one sheet; a font part already in the archive is not added again.
Result<Unit, std::string> copy_page_resources(PackageArchive& archive, const Page& page,
                                              const PageResourceMap& resources);

}  // namespace tavro::converter
