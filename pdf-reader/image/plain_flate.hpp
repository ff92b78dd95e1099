#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/support/result.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_object.hpp"

namespace tavro::pdf_reader {

// The decoded bytes of a stream whose one filter is FlateDecode without parameters, inflated at once
// from its stored bytes, when they come to exactly bytes; nothing for a stream of another form or
// any other outcome (damage, fewer or more bytes), which the reader's own decoding then judges.
std::optional<std::vector<std::uint8_t>> inflate_plain_flate(const PdfFile& file, const PdfObject& stream,
                                                             std::size_t bytes);

// The first max_bytes decoded bytes of such a stream handed to pieces as decode_prefix_into hands them,
// inflated on a second thread while pieces run on this one, so that the inflating never waits for
// what is made of its output. Nothing for a stream of another form, or one whose stored bytes pass
// what max_bytes could take or 64 MiB; those are left to the reader.
std::optional<Result<Unit, StreamFailure>> inflate_plain_flate_into(const PdfFile& file, const PdfObject& stream,
                                                                    std::size_t max_bytes, const StreamPieces& pieces);

}  // namespace tavro::pdf_reader
