#include "pdf-reader/pdf_file.hpp"

#include <exception>
#include <functional>
#include <optional>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>

#include "core/support/utf.hpp"
#include "pdf-reader/object_scan.hpp"

namespace tavro::pdf_reader {
namespace {

// What a sink does with bytes past its cap: fail the stream, or keep what fits and stop decoding.
enum class OverCap { Fail, Truncate };

// Collects a stream's bytes, or hands them on as they come, and stops the reader once the cap is
// passed or the receiver wants no more.
class CappedSink final : public Pipeline {
 public:
  CappedSink(std::size_t max_bytes, OverCap over_cap, const StreamPieces* pieces = nullptr)
      : Pipeline("capped sink", nullptr), max_bytes_(max_bytes), policy_(over_cap), pieces_(pieces) {}

  void write(unsigned char const* data, size_t len) override {
    if (len > max_bytes_ - written_) {
      if (policy_ == OverCap::Truncate) keep(data, max_bytes_ - written_);
      over_cap_ = true;
      throw std::length_error("stream larger than the reader's cap");
    }
    if (!keep(data, len)) {
      declined_ = true;
      throw std::length_error("the receiver wants no more");
    }
  }
  void finish() override {}

  bool over_cap() const { return over_cap_; }
  bool declined() const { return declined_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  bool keep(unsigned char const* data, std::size_t len) {
    written_ += len;
    if (pieces_) return (*pieces_)({data, len});
    bytes_.insert(bytes_.end(), data, data + len);
    return true;
  }

  std::size_t max_bytes_;
  OverCap policy_;
  const StreamPieces* pieces_;
  std::vector<std::uint8_t> bytes_;
  std::size_t written_ = 0;
  bool over_cap_ = false;
  bool declined_ = false;
};

std::string exception_text(const std::exception& error) { return sanitize_utf8(error.what()); }

Result<std::vector<std::uint8_t>, StreamFailure> pipe_stream(const PdfObject& stream, std::size_t max_bytes,
                                                             qpdf_stream_decode_level_e level,
                                                             OverCap over_cap = OverCap::Fail,
                                                             const StreamPieces* pieces = nullptr) {
  if (stream.kind() != ObjectKind::Stream) {
    return fail(StreamFailure{StreamFailure::Kind::Undecodable, "not a stream: " + stream.notation()});
  }
  CappedSink sink(max_bytes, over_cap, pieces);
  bool filtered = false;
  bool ok = false;
  try {
    auto handle = stream.handle();
    ok = handle.pipeStreamData(&sink, &filtered, 0, level, /*suppress_warnings=*/true, /*will_retry=*/false);
  } catch (const std::exception& error) {
    if (!sink.over_cap() && !sink.declined()) {
      return fail(StreamFailure{StreamFailure::Kind::Undecodable, exception_text(error)});
    }
  }
  if (sink.declined()) return std::move(sink.bytes());
  if (sink.over_cap() && over_cap == OverCap::Truncate) return std::move(sink.bytes());
  if (sink.over_cap()) return fail(StreamFailure{StreamFailure::Kind::TooLarge, "stream too large"});
  if (!ok) return fail(StreamFailure{StreamFailure::Kind::Undecodable, "damaged stream data"});
  if (level != qpdf_dl_none && !filtered) {
    // Nothing was undone although filters stand on the stream: one of them is beyond the reader.
    bool has_filter = false;
    if (auto filter = stream.get("/Filter")) {
      has_filter = filter->kind() != ObjectKind::Array || filter->array_size() > 0;
    }
    if (has_filter) return fail(StreamFailure{StreamFailure::Kind::Undecodable, "unsupported filter"});
  }
  return std::move(sink.bytes());
}

// The first max_bytes handed to pieces.
Result<Unit, StreamFailure> pipe_pieces(const PdfObject& stream, std::size_t max_bytes,
                                        qpdf_stream_decode_level_e level, const StreamPieces& pieces) {
  auto done = pipe_stream(stream, max_bytes, level, OverCap::Truncate, &pieces);
  if (!done) return fail(std::move(done).error());
  return Unit{};
}

}  // namespace

PdfFile::PdfFile(std::unique_ptr<QPDF> qpdf, std::unique_ptr<const std::string> rebuilt_bytes)
    : rebuilt_bytes_(std::move(rebuilt_bytes)), qpdf_(std::move(qpdf)) {}
PdfFile::PdfFile(PdfFile&&) noexcept = default;
PdfFile& PdfFile::operator=(PdfFile&&) noexcept = default;
PdfFile::~PdfFile() = default;

namespace {

// An object stream's objects beyond this are not read back when rebuilding a damaged file.
constexpr std::size_t kMaxRebuiltObjectStreamBytes = std::size_t{64} << 20;

Result<std::unique_ptr<QPDF>, LoadFailure> load_with_qpdf(std::string_view data) {
  try {
    auto qpdf = std::make_unique<QPDF>();
    qpdf->setLogger(QPDFLogger::create());
    qpdf->getLogger()->discard();
    qpdf->setSuppressWarnings(true);
    qpdf->processMemoryFile("", data.data(), data.size(), "");
    return qpdf;
  } catch (const QPDFExc& error) {
    if (error.getErrorCode() == qpdf_e_password) {
      return fail(LoadFailure{LoadFailure::Kind::NeedsPassword, exception_text(error)});
    }
    return fail(LoadFailure{LoadFailure::Kind::Unreadable, exception_text(error)});
  } catch (const std::exception& error) {
    return fail(LoadFailure{LoadFailure::Kind::Unreadable, exception_text(error)});
  }
}

std::string unparsed(QPDFObjectHandle object) {
  try {
    return object.unparse();
  } catch (const std::exception&) {
    return "null";
  }
}

// The type name of a scanned object as a reading of the rebuilt file sees it, empty when it has none.
std::string type_of(QPDFObjectHandle object) {
  if (!object.isDictionary() && !object.isStream()) return "";
  QPDFObjectHandle type = (object.isStream() ? object.getDict() : object).getKey("/Type");
  return type.isName() ? type.getName() : "";
}

QPDFObjectHandle object_of(QPDF& qpdf, const RebuiltObject& object) {
  return qpdf.getObject(static_cast<int>(object.number), object.generation);
}

// The scanned objects with the objects of each object stream written out after it.
std::vector<RebuiltObject> with_packed_objects(QPDF& qpdf, std::vector<RebuiltObject> objects) {
  std::vector<RebuiltObject> out;
  for (RebuiltObject& scanned : objects) {
    std::vector<RebuiltObject> packed;
    try {
      QPDFObjectHandle object = object_of(qpdf, scanned);
      if (object.isStream() && type_of(object) == "/ObjStm") {
        QPDFObjectHandle dict = object.getDict();
        QPDFObjectHandle first = dict.getKey("/First"), count = dict.getKey("/N");
        auto decoded = pipe_stream(PdfObject::wrap_resolved(object), kMaxRebuiltObjectStreamBytes, qpdf_dl_specialized);
        if (decoded && first.isInteger() && count.isInteger() && first.getIntValue() >= 0 && count.getIntValue() >= 0) {
          const std::string_view bytes(reinterpret_cast<const char*>(decoded->data()), decoded->size());
          packed = objects_of_object_stream(bytes, static_cast<std::size_t>(first.getIntValue()),
                                            static_cast<std::size_t>(count.getIntValue()));
        }
      }
    } catch (const std::exception&) {
      // An object the reading cannot make sense of is kept as it is.
    }
    out.push_back(std::move(scanned));
    for (RebuiltObject& object : packed) out.push_back(std::move(object));
  }
  return out;
}

// The trailer entries the lost structure had: Root and Info of the last cross-reference stream, or
// else the last catalog found as Root.
std::string trailer_entries(QPDF& qpdf, const std::vector<RebuiltObject>& objects) {
  std::string from_xref, catalog;
  for (const RebuiltObject& scanned : objects) {
    try {
      QPDFObjectHandle object = object_of(qpdf, scanned);
      const std::string type = type_of(object);
      if (type == "/Catalog" && object.isDictionary()) {
        catalog = "/Root " + std::to_string(scanned.number) + ' ' + std::to_string(scanned.generation) + " R";
      } else if (type == "/XRef" && object.isStream()) {
        QPDFObjectHandle dict = object.getDict();
        if (!dict.getKey("/Root").isDictionary()) continue;
        from_xref.clear();
        for (const char* key : {"/Root", "/Info"}) {
          if (dict.hasKey(key)) from_xref += std::string(key) + ' ' + unparsed(dict.getKey(key)) + ' ';
        }
      }
    } catch (const std::exception&) {
    }
  }
  return from_xref.empty() ? catalog : from_xref;
}

// A file whose cross-reference data and trailer are lost, rebuilt from the objects its bytes still
// hold: a fresh table over every object found, the objects of its object streams written out, and a
// trailer naming the catalog. Nothing when no object is found.
std::optional<std::string> rebuild_from_objects(std::span<const std::uint8_t> data) {
  std::vector<RebuiltObject> objects;
  for (const ScannedObject& scanned : scan_objects(data)) {
    objects.push_back({scanned.number, scanned.generation, std::string(scanned.body)});
  }
  if (objects.empty()) return std::nullopt;
  // Two readings: the first finds the objects packed in object streams, the second, with those
  // in place, what the trailer named.
  const std::string first_text = write_rebuilt_pdf(objects, "");
  auto first_reading = load_with_qpdf(first_text);
  if (!first_reading) return std::nullopt;
  objects = with_packed_objects(**first_reading, std::move(objects));
  const std::string second_text = write_rebuilt_pdf(objects, "");
  auto second_reading = load_with_qpdf(second_text);
  if (!second_reading) return std::nullopt;
  return write_rebuilt_pdf(objects, trailer_entries(**second_reading, objects));
}

}  // namespace

Result<PdfFile, LoadFailure> PdfFile::load(std::span<const std::uint8_t> data) {
  auto loaded = load_with_qpdf({reinterpret_cast<const char*>(data.data()), data.size()});
  if (loaded) return PdfFile(std::move(loaded).value(), nullptr);
  if (loaded.error().kind == LoadFailure::Kind::NeedsPassword) return fail(std::move(loaded).error());
  // Where the reader's own recovery gives up, the objects are found by scanning the bytes.
  auto rebuilt_text = rebuild_from_objects(data);
  if (!rebuilt_text) return fail(std::move(loaded).error());
  auto rebuilt = std::make_unique<const std::string>(std::move(*rebuilt_text));
  auto reloaded = load_with_qpdf(*rebuilt);
  if (!reloaded) return fail(std::move(loaded).error());
  return PdfFile(std::move(reloaded).value(), std::move(rebuilt));
}

PdfObject PdfFile::trailer() const {
  try {
    return PdfObject::wrap(qpdf_->getTrailer());
  } catch (const std::exception&) {
    return {};
  }
}

Result<PdfObject, std::string> PdfFile::lookup(ObjectRef ref) const {
  try {
    QPDFObjectHandle object = qpdf_->getObject(static_cast<int>(ref.number), ref.generation);
    if (object.isNull()) return fail("object " + ref.text() + " not found");
    return PdfObject::wrap_resolved(std::move(object));
  } catch (const std::exception& error) {
    return fail("object " + ref.text() + ": " + exception_text(error));
  }
}

Result<PdfObject, std::string> PdfFile::resolve(const PdfObject& object) const {
  if (auto ref = object.reference()) return lookup(*ref);
  return object;
}

Result<std::vector<std::uint8_t>, StreamFailure> PdfFile::decoded_stream(const PdfObject& stream,
                                                                         std::size_t max_bytes) const {
  return pipe_stream(stream, max_bytes, qpdf_dl_specialized);
}

Result<std::vector<std::uint8_t>, StreamFailure> PdfFile::decoded_prefix(const PdfObject& stream,
                                                                         std::size_t max_bytes) const {
  return pipe_stream(stream, max_bytes, qpdf_dl_specialized, OverCap::Truncate);
}

Result<Unit, StreamFailure> PdfFile::decode_prefix_into(const PdfObject& stream, std::size_t max_bytes,
                                                       const StreamPieces& pieces) const {
  return pipe_pieces(stream, max_bytes, qpdf_dl_specialized, pieces);
}

Result<Unit, StreamFailure> PdfFile::stored_prefix_into(const PdfObject& stream, std::size_t max_bytes,
                                                       const StreamPieces& pieces) const {
  return pipe_pieces(stream, max_bytes, qpdf_dl_none, pieces);
}

Result<std::vector<std::uint8_t>, StreamFailure> PdfFile::partly_decoded_stream(const PdfObject& stream,
                                                                                std::size_t filter_count,
                                                                                std::size_t max_bytes) const {
  auto stored = stored_stream(stream, max_bytes);
  if (!stored) return stored;
  // The stored bytes in a stream of their own, carrying only the filters to undo.
  auto first = [&](const char* key) -> QPDFObjectHandle {
    auto value = stream.get(key);
    if (!value) return QPDFObjectHandle::newNull();
    if (value->kind() != ObjectKind::Array) return filter_count > 0 ? value->handle() : QPDFObjectHandle::newNull();
    auto kept = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i < filter_count && i < value->array_size(); ++i) {
      kept.appendItem(value->element(i).handle());
    }
    return kept;
  };
  try {
    auto dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Filter", first("/Filter"));
    dictionary.replaceKey("/DecodeParms", first("/DecodeParms"));
    auto temporary = QPDFObjectHandle::newStream(
        qpdf_.get(), std::string(reinterpret_cast<const char*>(stored->data()), stored->size()));
    temporary.replaceDict(dictionary);
    stored->clear();
    auto decoded = pipe_stream(PdfObject::wrap_resolved(temporary), max_bytes, qpdf_dl_specialized);
    qpdf_->replaceObject(temporary.getObjGen(), QPDFObjectHandle::newNull());
    return decoded;
  } catch (const std::exception& error) {
    return fail(StreamFailure{StreamFailure::Kind::Undecodable, exception_text(error)});
  }
}

Result<std::vector<std::uint8_t>, StreamFailure> PdfFile::stored_stream(const PdfObject& stream,
                                                                        std::size_t max_bytes) const {
  return pipe_stream(stream, max_bytes, qpdf_dl_none);
}

void PdfFile::forget_warnings() const {
  try {
    qpdf_->getWarnings();
  } catch (const std::exception&) {
  }
}

}  // namespace tavro::pdf_reader
