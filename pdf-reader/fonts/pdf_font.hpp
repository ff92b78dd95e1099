#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/model/document.hpp"
#include "pdf-reader/embedded_font/fitted_substitute.hpp"
#include "pdf-reader/embedded_font/font_program_cache.hpp"
#include "pdf-reader/fonts/to_unicode.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// A PDF font as text showing needs it: how its codes become text and how wide each one is.
struct PdfFont {
  std::string family;    // CSS font-family list
  std::string font_uri;  // name of the page's font resource made from the embedded program, or empty
  std::unordered_map<std::uint32_t, double> widths;  // thousandths of the text size, by code or CID
  std::optional<CodeTextMap> to_unicode;
  std::optional<std::array<char32_t, 256>> encoding;  // simple fonts without to_unicode; 0 is no character
  double default_width = 0;
  bool two_byte = false;  // Type0: big-endian two-byte codes
};

struct LoadedFont {
  PdfFont font;
  std::optional<Resource> program;  // the embedded program the font_uri names
};

// Reads a font dictionary, its embedded program through programs; a simple font that embeds no program
// and is not a standard font gets a stand-in fitted to its widths from substitutes. Never fails: what is missing or
// malformed falls back to a default.
LoadedFont load_pdf_font(const PdfFile& file, FontProgramCache& programs, SubstituteFonts& substitutes,
                         const PdfObject& font_dict);

// Fonts of a document, each loaded (and its program rebuilt) once and shared by every page showing it.
class FontLoads {
 public:
  // The font object ref, loaded on first use; null when it is not a dictionary.
  std::shared_ptr<const LoadedFont> get(const PdfFile& file, ObjectRef ref);
  // A direct font dictionary, loaded anew each time as it has no object to be known by.
  std::shared_ptr<const LoadedFont> load(const PdfFile& file, const PdfObject& font_dict);

 private:
  std::unordered_map<ObjectRef, std::shared_ptr<const LoadedFont>, ObjectRefHash> loaded_;
  FontProgramCache programs_;  // fonts sharing a program stream decode it once
  SubstituteFonts substitutes_;
};

}  // namespace tavro::pdf_reader
