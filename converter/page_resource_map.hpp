#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "converter/fallback_font.hpp"
#include "core/model/document.hpp"

namespace tavro::converter {

struct ImagePart {
  std::string key;   // "R{index}", the brush key of the image's first placement
  std::string part;  // the part name inside the package
  bool operator==(const ImagePart&) const = default;
};

// The image and font parts of one sheet of a package being written; built before anything is written.
struct PageResourceMap {
  std::vector<std::string> image_parts;
  std::vector<std::string> font_parts;
  std::map<std::string, ImagePart> images;  // image name -> brush key and part
  std::map<std::string, std::string> fonts;  // font URI -> part
  // Family of a text whose font the sheet does not carry -> its fallback font's part.
  std::map<std::string, std::string> fallback_fonts;
  std::map<std::string, SharedBytes> fallback_programs;  // part -> program
  bool operator==(const PageResourceMap&) const = default;
};

// The font parts of a package being planned, by part name. One font stays one part across sheets; a
// different font whose file name is taken gets the name with "_2", "_3", ... before its extension.
class FontPartNames {
 public:
  std::string claim(std::string_view file_name, const SharedBytes& data);

 private:
  std::map<std::string, SharedBytes, std::less<>> parts_;
};

// The map of the sheet with 1-based number page_number: every image and font it names that the sheet
// carries with data, and the fallback font of each family whose texts it does not carry a font for,
// hidden ones too. Families drawn in one face share its part.
PageResourceMap build_page_resource_map(const Page& page, std::size_t page_number, FontPartNames& font_names,
                                        const FallbackFonts& fallback_fonts);

// The maps of a package's sheets. A sheet of the same content, layers and resources as the sheet before
// it shares that sheet's map, unless the map names images (their parts are named by sheet).
struct PackageResourceMaps {
  std::vector<PageResourceMap> distinct;
  std::vector<std::size_t> of_page;  // index in distinct, by page index
  const PageResourceMap& of(std::size_t page_index) const { return distinct[of_page[page_index]]; }
};
PackageResourceMaps build_package_resource_maps(const std::vector<Page>& pages, const FallbackFonts& fallback_fonts);

// The first resource of the kind with that name, or null.
const Resource* find_resource(const Page& page, ResourceKind kind, const std::string& name);

// The extension of an image part, from the MIME type, else the name, else "png".
std::string image_part_extension(const std::string& mime, const std::string& name);
// The image name's file stem with every character but letters, digits and "-" as "_", at most 60
// characters, "img" when nothing is left.
std::string cleaned_image_stem(const std::string& name);

}  // namespace tavro::converter
