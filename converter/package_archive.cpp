/*
 * Passes parts on to the zip writer and turns its errors into plain messages. A part is added
 * whole, or built by start_part, appending and finish_part and then added; finish comes after the
 * last part.
 */
#include "converter/package_archive.hpp"

namespace tavro::converter {
namespace {

// Deflate level of every part.
constexpr int kDeflateLevel = 6;

}  // namespace

Result<Unit, std::string> PackageArchive::add(std::string_view name, std::span<const std::uint8_t> data) {
  auto added = zip_.add_deflated(name, data, kDeflateLevel);
  if (!added) return fail(added.error().message());
  return Unit{};
}

Result<Unit, std::string> PackageArchive::add(std::string_view name, std::string_view text) {
  return add(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

DeflateStream PackageArchive::start_part() { return DeflateStream(kDeflateLevel); }

// Takes the stream over, as it is of no use once finished. The entry carries no name, so one entry
// can be added under several, as FixedPageWriter does for repeated sheets.
Result<ZipCompressedEntry, std::string> PackageArchive::finish_part(DeflateStream part) {
  auto entry = part.finish();
  if (!entry) return fail(entry.error().message());
  return std::move(entry).value();
}

Result<Unit, std::string> PackageArchive::add(std::string_view name, const ZipCompressedEntry& part) {
  auto added = zip_.add_compressed(name, part);
  if (!added) return fail(added.error().message());
  return Unit{};
}

Result<Unit, std::string> PackageArchive::finish() {
  auto finished = zip_.finish();
  if (!finished) return fail(finished.error().message());
  return Unit{};
}

}  // namespace tavro::converter
