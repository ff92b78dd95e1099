/*
 * Carries one failure of the PDF import as a kind and a text. The constructor is private, so an
 * error is made through the factory function of its kind, which moves the text in. The text should
 * hold the detail alone, because message() adds the kind's words in front of it.
 */
#pragma once

#include <string>

namespace tavro {

// The error of the PDF import; message() is its Portuguese display form.
class PdfReadError {
 public:
  enum class Kind { Io, Parse, Malformed, OcgStructure, UnsupportedFontEncoding, Other };

  static PdfReadError io(std::string os_error_text) { return {Kind::Io, std::move(os_error_text)}; }
  static PdfReadError parse(std::string library_text) { return {Kind::Parse, std::move(library_text)}; }
  static PdfReadError malformed(std::string text) { return {Kind::Malformed, std::move(text)}; }
  static PdfReadError ocg_structure(std::string text) { return {Kind::OcgStructure, std::move(text)}; }
  static PdfReadError unsupported_font_encoding(std::string text) {
    return {Kind::UnsupportedFontEncoding, std::move(text)};
  }
  static PdfReadError other(std::string text) { return {Kind::Other, std::move(text)}; }

  Kind kind() const { return kind_; }
  // The carried text, without the kind's words.
  const std::string& text() const { return text_; }
  std::string message() const;

 private:
  PdfReadError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

}  // namespace tavro
