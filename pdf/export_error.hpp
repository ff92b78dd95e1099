/*
 * Describes why a PDF export failed, as a value that callers can inspect by kind or show as text.
 * The static functions are the only way to build one from scratch, so each kind is created
 * together with the details message() will read for it.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavro::pdf {

// The error of the PDF writers; message() is its Portuguese display form.
class PdfExportError {
 public:
  enum class Kind { EmptyDocument, InvalidPageSelection, InvalidPageSize, Font, Image, Serialize, Annotations, Cancelled, Other };

  static PdfExportError empty_document() { return PdfExportError(Kind::EmptyDocument); }
  static PdfExportError invalid_page_selection(std::vector<std::size_t> requested);
  static PdfExportError invalid_page_size(double width, double height);
  static PdfExportError font(std::string text) { return PdfExportError(Kind::Font, std::move(text)); }
  static PdfExportError image(std::string name, std::string text);
  static PdfExportError serialize(std::string text) { return PdfExportError(Kind::Serialize, std::move(text)); }
  static PdfExportError annotations(std::string text) {
    return PdfExportError(Kind::Annotations, std::move(text));
  }
  static PdfExportError cancelled() { return PdfExportError(Kind::Cancelled); }
  static PdfExportError other(std::string text) { return PdfExportError(Kind::Other, std::move(text)); }

  Kind kind() const { return kind_; }
  // InvalidPageSelection: the indices exactly as the caller asked for them.
  const std::vector<std::size_t>& requested() const { return requested_; }
  // InvalidPageSize: the sheet's size in page units.
  double width() const { return width_; }
  double height() const { return height_; }
  std::string message() const;

 private:
  // Private, so a kind cannot be paired with details that do not belong to it; text stays empty
  // for the kinds that carry none.
  explicit PdfExportError(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  // The detail message() appends for Font, Image, Serialize, Annotations and Other.
  std::string text_;
  // Image only: the name message() puts in quotes.
  std::string name_;
  std::vector<std::size_t> requested_;
  // Set for InvalidPageSize only, and zero for other kinds.
  double width_ = 0;
  double height_ = 0;
};

}  // namespace tavro::pdf
