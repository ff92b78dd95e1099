#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "pdf-reader/image/image_xobject.hpp"

namespace tavro::pdf_reader {
namespace {

// Threads converting images ahead, besides the one asking.
constexpr std::size_t kMaxHelperThreads = 3;
// Images whose pixels pass this are converted one at a time, as they are drawn, so that a few
// at once stay well within memory.
constexpr long long kMaxAheadPixelBytes = 16LL << 20;
// Fewer pixels than this in all are converted faster than copies of the file are opened.
constexpr long long kMinAheadPixelBytes = 8LL << 20;

long long dict_integer(const PdfFile& file, const PdfObject& dict, const char* full, const char* brief) {
  auto value = dict.get(full);
  if (!value) value = dict.get(brief);
  if (!value) return 0;
  auto target = file.resolve(*value);
  return target ? target->integer().value_or(0) : 0;
}

// The most bytes the pixels of an image to convert ahead take, or 0 for one that is not: too large,
// without a size, or kept as stored (JPEG) or refused (the encodings the converter does not read).
long long pixel_bytes_ahead(const PdfFile& file, const PdfObject& stream) {
  for (const std::string& filter : image_filters(file, stream)) {
    if (filter == "DCTDecode" || filter == "DCT" || filter == "JPXDecode" || filter == "CCITTFaxDecode" ||
        filter == "JBIG2Decode") {
      return 0;
    }
  }
  constexpr long long kMaxSide = 1LL << 20;  // keeps the product below overflow
  const long long width = dict_integer(file, stream, "/Width", "/W");
  const long long height = dict_integer(file, stream, "/Height", "/H");
  if (width <= 0 || height <= 0 || width >= kMaxSide || height >= kMaxSide) return 0;
  const long long bytes = width * height * 4;
  return bytes <= kMaxAheadPixelBytes ? bytes : 0;
}

}  // namespace

const std::optional<ConvertedImage>& ImageConversions::get(const PdfFile& file, ObjectRef ref,
                                                           const PdfObject& stream, std::size_t max_pixel_bytes) {
  auto found = converted_.find(ref);
  if (found == converted_.end()) {
    found = converted_.emplace(ref, convert_image_xobject(file, stream, max_pixel_bytes)).first;
  }
  return found->second;
}

void ImageConversions::convert_ahead(const PdfFile& file, const std::vector<std::pair<ObjectRef, PdfObject>>& images,
                                     std::size_t max_pixel_bytes) {
  if (!open_copy_) return;
  std::vector<ObjectRef> pending;
  long long pixel_bytes = 0;
  for (const auto& [ref, stream] : images) {
    if (converted_.contains(ref) || std::find(pending.begin(), pending.end(), ref) != pending.end()) continue;
    if (const long long bytes = pixel_bytes_ahead(file, stream); bytes > 0) {
      pending.push_back(ref);
      pixel_bytes += bytes;
    }
  }
  if (pending.size() < 2 || pixel_bytes < kMinAheadPixelBytes) return;

  // Each slot stays empty when its image was not converted here; get converts it then.
  std::vector<std::optional<std::optional<ConvertedImage>>> results(pending.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    try {
      std::optional<PdfFile> copy = open_copy_();
      if (!copy) return;
      for (std::size_t i; (i = next++) < pending.size();) {
        auto stream = copy->lookup(pending[i]);
        if (!stream || stream->kind() != ObjectKind::Stream) continue;
        results[i] = convert_image_xobject(*copy, *stream, max_pixel_bytes);
        copy->forget_warnings();
      }
    } catch (const std::exception&) {
      // Left to get.
    }
  };
  const std::size_t helpers = std::min<std::size_t>(
      {kMaxHelperThreads, std::max(1u, std::thread::hardware_concurrency()) - 1, pending.size() - 1});
  if (helpers == 0) return;
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < helpers; ++i) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
    work();
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (results[i]) converted_.emplace(pending[i], std::move(*results[i]));
  }
}

}  // namespace tavro::pdf_reader
