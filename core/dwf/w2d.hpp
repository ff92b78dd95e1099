#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/model/content_budget.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::dwf {

// A W2D stream read in pieces, as an archive inflates an entry: read hands the bytes in order to its
// sink and fails when they cannot all be read; expected_bytes is the stream's size as far as known.
struct W2dPieces {
  std::uint64_t expected_bytes = 0;
  std::function<Result<Unit, CoreError>(const ZipChunkSink&)> read;
};

// Decodes one W2D record stream into a sheet named name. Lenient: unknown records are skipped and a
// record cut off by the end of the stream ends the decoding; only a stream under 8 bytes fails. Every
// primitive is charged to budget, as part of the sheet the caller started; the first one refused ends
// the decoding.
Result<Page, CoreError> decode_w2d(std::span<const std::uint8_t> stream, const std::string& name,
                                   ContentBudget& budget);
// The same for a stream read in pieces, never held whole; when the read fails, that is the result
// and budget is left as it was.
Result<Page, CoreError> decode_w2d(const W2dPieces& stream, const std::string& name, ContentBudget& budget);
// The same with a document budget of its own.
Result<Page, CoreError> decode_w2d(std::span<const std::uint8_t> stream, const std::string& name);
// The sheet decode_w2d gives, without its content: the name, the size (the extent of what it draws),
// the unit and the scale. It reads the records the same way and charges budget the same, so it fails,
// stops and truncates where the decoding would; it keeps nothing it reads.
Result<Page, CoreError> measure_w2d(const W2dPieces& stream, const std::string& name, ContentBudget& budget);

// The text of a text or layer record: UTF-16LE for an even count of at least 2 bytes, else UTF-8;
// invalid sequences become U+FFFD and trailing U+0000 characters are removed.
std::string read_w2d_string(std::span<const std::uint8_t> bytes);

}  // namespace tavro::dwf
