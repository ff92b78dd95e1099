#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// A page's drawing (its content and the forms it runs) beyond this is an attack on memory, not a drawing.
inline constexpr std::size_t kMaxPageContentBytes = std::size_t{256} << 20;

// A page's Contents joined into one buffer, one space between streams. Each stream gives its decoded
// bytes, or its stored bytes when the reader cannot undo its filters; joining stops at the per-page cap,
// and cut (when given) tells whether it did.
std::vector<std::uint8_t> join_page_content(const PdfFile& file, const std::optional<PdfObject>& contents,
                                            bool* cut = nullptr);

}  // namespace tavro::pdf_reader
