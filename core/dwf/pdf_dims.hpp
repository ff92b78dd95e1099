#pragma once

#include <filesystem>
#include <optional>
#include <utility>

namespace tavro::dwf {

// The size in PDF points of the first usable /MediaBox among the first 256 KiB of the PDF file at path
// (four numbers with non-zero extents); nothing when the file cannot be read or has none.
std::optional<std::pair<double, double>> companion_pdf_page_size(const std::filesystem::path& path);

}  // namespace tavro::dwf
