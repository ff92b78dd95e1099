#include "pdf-reader/page_content.hpp"

namespace tavro::pdf_reader {
namespace {

class ContentJoiner {
 public:
  explicit ContentJoiner(const PdfFile& file) : file_(file) {}

  // Appends one stream; false once the cap is reached.
  bool add(const PdfObject& stream, bool fall_back_to_stored) {
    if (stream.kind() != ObjectKind::Stream) return true;
    const std::size_t separator = bytes_.empty() ? 0 : 1;
    if (bytes_.size() + separator >= kMaxPageContentBytes) return false;
    const std::size_t room = kMaxPageContentBytes - bytes_.size() - separator;
    auto data = file_.decoded_stream(stream, room);
    if (!data && data.error().kind == StreamFailure::Kind::TooLarge) return false;
    if (!data && fall_back_to_stored) data = file_.stored_stream(stream, room);
    if (!data) return true;
    if (separator) bytes_.push_back(' ');
    bytes_.insert(bytes_.end(), data->begin(), data->end());
    return true;
  }

  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  const PdfFile& file_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> join_page_content(const PdfFile& file, const std::optional<PdfObject>& contents,
                                            bool* cut) {
  ContentJoiner joiner(file);
  if (!contents) return joiner.take();
  bool stopped = false;
  auto add_reference = [&](const PdfObject& element) {
    if (!element.reference()) return true;
    auto stream = file.resolve(element);
    stopped = stream && !joiner.add(*stream, /*fall_back_to_stored=*/true);
    return !stopped;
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
    case ObjectKind::Stream: stopped = !joiner.add(*contents, /*fall_back_to_stored=*/false); break;
    default: break;
  }
  if (cut) *cut = stopped;
  return joiner.take();
}

}  // namespace tavro::pdf_reader
