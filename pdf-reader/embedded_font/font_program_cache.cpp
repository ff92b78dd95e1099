#include "pdf-reader/embedded_font/font_program_cache.hpp"

#include <algorithm>

#include "core/support/fnv1a.hpp"

namespace tavro::pdf_reader {
namespace {

// Larger than any real font program (CJK fonts reach about 30 MiB); bounds what one font can take.
constexpr std::size_t kMaxFontProgramBytes = 64u << 20;
// How many decoded programs, and how many of their bytes, a file keeps for the fonts still to load.
constexpr std::size_t kKeptPrograms = 8;
constexpr std::size_t kKeptBytes = 16u << 20;

}  // namespace

std::uint32_t FontProgram::hash() const {
  std::call_once(hashed_, [this] { hash_ = fnv1a_32(bytes_); });
  return hash_;
}

std::shared_ptr<const FontProgram> FontProgramCache::decoded(const PdfFile& file, const PdfObject& descriptor,
                                                             std::string_view key) {
  const auto entry = descriptor.get(key);
  if (!entry) return nullptr;
  const auto ref = entry->reference();
  if (ref) {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const auto& kept) { return kept.first == *ref; });
    if (found != kept_.end()) {
      std::rotate(kept_.begin(), found, found + 1);
      return kept_.front().second;
    }
  }
  const auto stream = file.resolve(*entry);
  if (!stream || stream->kind() != ObjectKind::Stream) return nullptr;
  auto bytes = file.decoded_stream(*stream, kMaxFontProgramBytes);
  if (!bytes) return nullptr;
  auto program = std::make_shared<const FontProgram>(std::move(bytes).value());
  if (ref) keep(*ref, program);
  return program;
}

void FontProgramCache::keep(ObjectRef ref, std::shared_ptr<const FontProgram> program) {
  kept_.emplace(kept_.begin(), ref, std::move(program));
  std::size_t bytes = 0, count = 0;
  const auto past = std::find_if(kept_.begin(), kept_.end(), [&](const auto& kept) {
    bytes += kept.second->bytes().size();
    return ++count > kKeptPrograms || bytes > kKeptBytes;
  });
  kept_.erase(past, kept_.end());
}

}  // namespace tavro::pdf_reader
