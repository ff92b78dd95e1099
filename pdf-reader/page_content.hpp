#pragma once

#include <cstddef>
#include <optional>

#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// A page's drawing (its content and the forms it runs) beyond this is an attack on memory, not a drawing.
inline constexpr std::size_t kMaxPageContentBytes = std::size_t{256} << 20;

// Hands a page's Contents to pieces as they are decoded, one space between streams, so that the
// content is never held whole. Each stream gives its decoded bytes, or its stored bytes when the
// reader cannot undo its filters (a stream damaged part way gives what was decoded before the
// damage). Reading stops when pieces answers false, and at the per-page cap; answers whether the
// cap cut the content.
bool read_page_content(const PdfFile& file, const std::optional<PdfObject>& contents, const StreamPieces& pieces);

}  // namespace tavro::pdf_reader
