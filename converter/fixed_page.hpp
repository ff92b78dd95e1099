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
// Adds each sheet's "Documents/1/Pages/{page_number}.fpage". A sheet of the same content, size, layers
// and parts as the sheet written before it has the same markup, which is made and deflated once: a
// document repeating one page thousands of times is written in the time of one.
class FixedPageWriter {
 public:
  explicit FixedPageWriter(PackageArchive& archive) : archive_(archive) {}
  Result<Unit, std::string> write(const Page& page, const PageResourceMap& resources, std::size_t page_number);

 private:
  PackageArchive& archive_;
  const Page* last_page_ = nullptr;
  const PageResourceMap* last_resources_ = nullptr;
  ZipCompressedEntry last_part_;
};

}  // namespace tavro::converter
