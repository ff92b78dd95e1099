#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/support/result.hpp"
#include "pdf-reader/pdf_object.hpp"

class QPDF;

namespace tavro::pdf_reader {

// Why a file did not load: a password is needed, or the reader could not make sense of the bytes.
struct LoadFailure {
  enum class Kind { NeedsPassword, Unreadable };
  Kind kind = Kind::Unreadable;
  std::string text;  // the reader's own words
};

// Why a stream gave no decoded bytes.
struct StreamFailure {
  enum class Kind { Undecodable, TooLarge };
  Kind kind = Kind::Undecodable;
  std::string text;
};

// Receives a stream's decoded bytes piece by piece, in order; answers false to stop the decoding.
using StreamPieces = std::function<bool(std::span<const std::uint8_t>)>;

// A loaded PDF: the one place that talks to qpdf. Objects taken from it stay valid while it lives, and
// the bytes it was loaded from must outlive it.
class PdfFile {
 public:
  // Loads every cross-reference section of data; a file encrypted with an empty user password is
  // deciphered on the way. A file whose cross-reference data is beyond repair is rebuilt from the
  // objects found in its bytes.
  static Result<PdfFile, LoadFailure> load(std::span<const std::uint8_t> data);

  PdfFile(PdfFile&&) noexcept;
  PdfFile& operator=(PdfFile&&) noexcept;
  ~PdfFile();

  PdfObject trailer() const;
  // The object a reference points at; fails when it is missing, null or unreadable.
  Result<PdfObject, std::string> lookup(ObjectRef ref) const;
  // A reference looked up, any other object answered as it is.
  Result<PdfObject, std::string> resolve(const PdfObject& object) const;

  // A stream's bytes with every filter undone (non-lossy filters only); fails on a filter the reader
  // cannot undo, on damaged data, and when more than max_bytes would come out.
  Result<std::vector<std::uint8_t>, StreamFailure> decoded_stream(const PdfObject& stream,
                                                                  std::size_t max_bytes) const;
  // The first max_bytes of a stream's decoded bytes: decoding stops there and the rest is dropped.
  Result<std::vector<std::uint8_t>, StreamFailure> decoded_prefix(const PdfObject& stream,
                                                                  std::size_t max_bytes) const;
  // The same first max_bytes handed to pieces as they are decoded, so that no whole copy is made;
  // pieces stopping the decoding is no failure.
  Result<Unit, StreamFailure> decode_prefix_into(const PdfObject& stream, std::size_t max_bytes,
                                                 const StreamPieces& pieces) const;
  // A stream's bytes with only its first filter_count filters undone, the later ones (an image
  // encoding, say) left in place; fails when more than max_bytes would come out.
  Result<std::vector<std::uint8_t>, StreamFailure> partly_decoded_stream(const PdfObject& stream,
                                                                         std::size_t filter_count,
                                                                         std::size_t max_bytes) const;
  // A stream's bytes as stored in the file (after deciphering), at most max_bytes.
  Result<std::vector<std::uint8_t>, StreamFailure> stored_stream(const PdfObject& stream,
                                                                 std::size_t max_bytes) const;
  // The first max_bytes of those handed to pieces as decode_prefix_into hands decoded ones.
  Result<Unit, StreamFailure> stored_prefix_into(const PdfObject& stream, std::size_t max_bytes,
                                                 const StreamPieces& pieces) const;

  // Drops the warnings the reader collected about damage it mended; called between pages so a long
  // damaged file does not pile them up.
  void forget_warnings() const;

 private:
  PdfFile(std::unique_ptr<QPDF> qpdf, std::unique_ptr<const std::string> rebuilt_bytes);
  std::unique_ptr<const std::string> rebuilt_bytes_;  // what qpdf_ reads when the file was rebuilt
  std::unique_ptr<QPDF> qpdf_;
};

}  // namespace tavro::pdf_reader
