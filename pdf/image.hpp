#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/builder/page_layer.hpp"
#include "pdf/export_error.hpp"

namespace tavro::pdf {

// The images one PDF file holds so far, by the bytes of their resource, so that an image drawn many
// times, on one sheet or on several, is decoded and stored once.
struct PdfImageCache {
  std::unordered_map<std::string_view, std::uint32_t> by_bytes;
};

// The first image resource that the name finds (case-blind, leading slashes aside, by full name, by
// ending or by file name), or nothing.
const Resource* find_image_resource(const std::vector<Resource>& resources, std::string_view name);

// Draws the named image through placement, the matrix from the image's unit square (its top-left corner
// at the origin, y downward) to the page, in page units. An image without a resource draws nothing;
// one that cannot be decoded fails with the Image error.
Result<Unit, PdfExportError> embed_pdf_image(PageLayer& layer, const std::vector<Resource>& resources,
                                             std::string_view name, const Matrix& placement, double page_height,
                                             PdfImageCache& images);

}  // namespace tavro::pdf
