#pragma once

#include <cstddef>
#include <cstdint>

#include "core/model/read_limits.hpp"
#include "pdf-reader/content_stream/work_budget.hpp"

namespace tavro::fuzz {

// What the targets let a reader keep: enough for every record kind, clip and layer of a few sheets, few
// enough that every output of what was read takes milliseconds under the sanitizers. The inputs are
// tens of KiB, so a compressed entry or a repeated record still reaches each bound.
inline constexpr ReadLimits kReadLimits{
    .zip = {.entry_cap = std::uint64_t{1} << 20, .total_budget = std::uint64_t{4} << 20},
    .document_bytes = std::uint64_t{512} << 10,
    .sheet_bytes = std::uint64_t{128} << 10};
inline constexpr pdf_reader::WorkBudget kPdfWorkBudget{.operations = 20'000, .primitives = 2'500, .form_runs = 250};

// The output targets write every primitive of their model again, and read it back (the raster export
// draws it through librsvg, its texts through pango): their models are a tenth of the size, still
// enough for every kind of primitive.
inline constexpr ReadLimits kOutputReadLimits{
    .zip = kReadLimits.zip, .document_bytes = std::uint64_t{64} << 10, .sheet_bytes = std::uint64_t{16} << 10};
inline constexpr pdf_reader::WorkBudget kOutputPdfWorkBudget{.operations = 2'000, .primitives = 250, .form_runs = 25};
// The raster export lays out and fills every character of a text through pango and cairo, about a tenth
// of a millisecond each under the sanitizers: its sheet keeps this many bytes of text, in a few texts.
inline constexpr std::size_t kRasterTextBytes = 32;

}  // namespace tavro::fuzz
