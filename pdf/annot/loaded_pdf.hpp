#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "pdf/builder/pdf_object_sink.hpp"

namespace tavro::pdf {

// A finished PDF opened to have objects added: every loaded object keeps its number and generation,
// new objects are numbered upward from the highest, and the whole file is written anew with a
// cross-reference section of the kind the loaded file had.
class LoadedPdf : public PdfObjectSink {
 public:
  // Fails with the reader's description of what it could not read.
  static Result<LoadedPdf, std::string> load(std::vector<std::uint8_t> bytes);

  LoadedPdf(LoadedPdf&&) noexcept;
  LoadedPdf& operator=(LoadedPdf&&) noexcept;
  ~LoadedPdf();

  // The page objects in the order the pages are shown; none when the page tree cannot be read. Asked
  // for before anything is added, since mending a damaged page tree can make objects.
  std::vector<PdfRef> pages();

  // Objects are numbered one above the highest so far.
  PdfRef add(const PdfValue& value) override;
  PdfRef add_stream(PdfDict dict, std::string_view data) override;

  // Appends the references to the page's Annots array (its existing entries kept first); false, and
  // the page unchanged, when the page object is not a dictionary.
  bool append_annots(PdfRef page, const std::vector<PdfRef>& refs);

  // The whole file: header of the loaded version, every object in ascending number except
  // cross-reference streams, object streams and linearization dictionaries, the cross-reference
  // section and the trailer. Fails with the writer's description.
  Result<std::vector<std::uint8_t>, std::string> write();

 private:
  struct State;
  explicit LoadedPdf(std::unique_ptr<State> state);
  PdfRef add_object(std::string value, std::optional<std::string_view> stream_data);
  std::unique_ptr<State> state_;
};

}  // namespace tavro::pdf
