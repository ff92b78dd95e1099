#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/package_archive.hpp"
#include "converter/page_resource_map.hpp"
#include "core/model/document.hpp"

namespace tavro::converter {

// Where an Image primitive puts its picture, as written; group matrices are not applied.
struct ImagePlacement {
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;
  Matrix matrix;
};

// One placement per Image with a name, hidden layers included, in drawing order.
std::vector<ImagePlacement> image_placements(const Page& page);

// The FixedPage markup of one sheet: its image brushes, its own primitives, then its layers; handed to
// `take` in pieces as it is written.
void write_fixed_page_xaml(const Page& page, const PageResourceMap& resources,
                           const std::function<void(std::string_view)>& take);
std::string fixed_page_xaml(const Page& page, const PageResourceMap& resources);
// Adds "Documents/1/Pages/{page_number}.fpage".
Result<Unit, std::string> write_fixed_page(PackageArchive& archive, const Page& page,
                                           const PageResourceMap& resources, std::size_t page_number);

}  // namespace tavro::converter
