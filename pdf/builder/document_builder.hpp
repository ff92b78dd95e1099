#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "pdf/builder/document_resources.hpp"
#include "pdf/builder/page_layer.hpp"
#include "pdf/builder/pdf_file_writer.hpp"
#include "pdf/builder/pdf_object_sink.hpp"

namespace tavro::pdf {

// Millimetres to points. Sizes arrive as 32-bit millimetres; the factor is kept exact, so that whole
// points stay whole (100 page units are 75 points, not 75.0001).
inline constexpr double kPointsPerMillimetre = 72 / 25.4;

// Builds a PDF document page by page. Each page has one layer, an optional content group that is
// on, and everything drawn on the page goes into it. Pages stand in the file in creation order.
class PdfDocumentBuilder : public PdfObjectSink {
 public:
  // The document with its first page (index 0) of that size in millimetres.
  PdfDocumentBuilder(std::string title, float width_mm, float height_mm, std::string layer_name);

  // Adds a page; answers its index.
  std::size_t add_page(float width_mm, float height_mm, std::string layer_name);
  std::size_t page_count() const { return pages_.size(); }
  // The drawing handle of the page's layer; stays valid while pages are added.
  PageLayer& layer(std::size_t page) { return pages_.at(page).layer; }
  // The page shows the content drawn on the earlier page drawn_page, which the file holds once for
  // both; what is drawn on its own layer is left out.
  void share_content(std::size_t page, std::size_t drawn_page) { pages_.at(page).drawn_page = drawn_page; }

  // The page object's reference, numbered on first asking (else when the file is saved).
  PdfRef page_ref(std::size_t page);
  // The page lists these annotations (objects added to the file) in its Annots.
  void set_annots(std::size_t page, std::vector<PdfRef> annots) { pages_.at(page).annots = std::move(annots); }
  // Objects added to the file now, before the pages.
  PdfRef add(const PdfValue& value) override;
  PdfRef add_stream(PdfDict dict, std::string_view data) override;

  FontId add_builtin_font(std::string_view base_name) { return resources_.builtin_font(base_name); }

  // Writes the images added so far into the file and frees their samples, so that a document of many
  // large images holds them only once, as file bytes. False when zlib runs out of memory.
  bool write_images();

  // Writes the file to file as it is made (see PdfFileWriter::stream_to): save then answers no bytes.
  void stream_to(std::FILE* file) { file_.stream_to(file); }

  // The whole file, its dates the moment given; fails with a text describing the failure.
  Result<std::vector<std::uint8_t>, std::string> save(std::chrono::system_clock::time_point now);

 private:
  struct Page {
    float width_mm;
    float height_mm;
    std::string layer_name;
    PageLayer layer;
    std::optional<std::size_t> drawn_page;  // whose content the page shows, when not its own
    std::optional<PdfRef> ref;               // once numbered
    std::vector<PdfRef> annots;
  };

  std::string title_;
  DocumentResources resources_;
  std::deque<Page> pages_;
  PdfFileWriter file_;
  std::vector<PdfRef> image_refs_;  // of the images already in the file
};

}  // namespace tavro::pdf
