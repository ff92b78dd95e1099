#include "pdf-reader/page_content.hpp"

#include "pdf-reader/image/plain_flate.hpp"

namespace tavro::pdf_reader {
namespace {

// Streams stored in fewer bytes than this are not worth a thread of their own.
constexpr std::size_t kInflatedAsideBytes = std::size_t{64} << 10;

// The stream's stored length as its dictionary gives it; 0 when it gives none.
std::size_t stored_length(const PdfFile& file, const PdfObject& stream) {
  const std::optional<PdfObject> length = stream.get("/Length");
  if (!length) return 0;
  const auto value = file.resolve(*length);
  const std::optional<long long> bytes = value ? value->integer() : std::nullopt;
  return bytes && *bytes > 0 ? static_cast<std::size_t>(*bytes) : 0;
}

class ContentFeed {
 public:
  ContentFeed(const PdfFile& file, const StreamPieces& pieces) : file_(file), pieces_(pieces) {}

  // Hands on one stream; false once no more is to be read.
  bool add(const PdfObject& stream) {
    if (stream.kind() != ObjectKind::Stream) return true;
    std::size_t from_stream = 0;
    const StreamPieces take = [&](std::span<const std::uint8_t> piece) {
      if (from_stream == 0 && fed_ > 0 && !pass_on(std::span<const std::uint8_t>(kSpace))) return false;
      from_stream += piece.size();
      return pass_on(piece);
    };
    // One byte past the room tells a stream that fills it from one that passes it.
    const std::size_t room = kMaxPageContentBytes - fed_ + 1;
    // A large deflated stream is inflated on a second thread while its operations run; what that
    // declines, or fails on before any byte, the reader decodes.
    std::optional<Result<Unit, StreamFailure>> inflated;
    if (stored_length(file_, stream) >= kInflatedAsideBytes) {
      inflated = inflate_plain_flate_into(file_, stream, room, take);
    }
    auto decoded = inflated && *inflated ? std::move(*inflated) : file_.decode_prefix_into(stream, room, take);
    // An unknown filter hands the stored bytes on as they are; damage before any decoded byte, here.
    if (!decoded && from_stream == 0 && !done_) (void)file_.stored_prefix_into(stream, room, take);
    return !done_;
  }

  bool cut() const { return cut_; }

 private:
  static constexpr std::uint8_t kSpace[] = {' '};

  bool pass_on(std::span<const std::uint8_t> piece) {
    if (piece.size() > kMaxPageContentBytes - fed_) {
      piece = piece.first(kMaxPageContentBytes - fed_);
      cut_ = true;
      done_ = true;
    }
    fed_ += piece.size();
    if (!piece.empty() && !pieces_(piece)) done_ = true;
    return !done_;
  }

  const PdfFile& file_;
  const StreamPieces& pieces_;
  std::size_t fed_ = 0;
  bool cut_ = false;
  bool done_ = false;
};

}  // namespace

bool read_page_content(const PdfFile& file, const std::optional<PdfObject>& contents, const StreamPieces& pieces) {
  ContentFeed feed(file, pieces);
  if (!contents) return false;
  auto add_reference = [&](const PdfObject& element) {
    if (!element.reference()) return true;
    auto stream = file.resolve(element);
    return !stream || feed.add(*stream);
  };
  auto add_array = [&](const PdfObject& array) {
    for (const PdfObject& element : array.elements()) {
      if (!add_reference(element)) break;
    }
  };
  switch (contents->kind()) {
    case ObjectKind::Reference: {
      // The file format allows the array itself to be an indirect object.
      auto target = file.resolve(*contents);
      if (target && target->kind() == ObjectKind::Array) {
        add_array(*target);
      } else {
        add_reference(*contents);
      }
      break;
    }
    case ObjectKind::Array: add_array(*contents); break;
    case ObjectKind::Stream: feed.add(*contents); break;
    default: break;
  }
  return feed.cut();
}

}  // namespace tavro::pdf_reader
