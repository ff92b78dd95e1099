#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/shared_bytes.hpp"
#include "core/support/free_type_face.hpp"
#include "core/support/result.hpp"
#include "pdf/builder/pdf_file_writer.hpp"

namespace tavro::pdf {

// A TrueType or OpenType font program embedded as a composite font addressed by two-byte codes
// (Identity-H), with the widths and the ToUnicode map of the glyphs that the text used; a TrueType
// program keeps the outlines of those glyphs only. A code is the
// glyph index, or the glyph's CID for an OpenType font of CID-keyed outlines. A font of CFF outlines is
// embedded as its bare CFF program, where PDF readers look glyphs up by CID when it is CID-keyed.
class EmbeddedFont {
 public:
  // Fails with a description when the bytes are not a scalable TrueType or OpenType font.
  static Result<std::unique_ptr<EmbeddedFont>, std::string> load(SharedBytes program);
  ~EmbeddedFont();

  // The glyph of the character, remembered for the ToUnicode map; nothing when the font has none.
  std::optional<std::uint16_t> glyph(char32_t code_point);
  // Whether the font has the glyph; a glyph it has is remembered as showing the character.
  bool use_glyph(std::uint16_t glyph, char32_t code_point);
  // The glyph's advance in thousandths of the em, as the font's widths give it.
  double width(std::uint16_t glyph) const;
  // The two-byte code that shows the glyph.
  std::uint16_t code(std::uint16_t glyph) const;
  // The program as it was loaded.
  std::span<const std::uint8_t> program() const { return program_.span(); }
  // Fonts embedded in their OpenType container (CFF2 outlines) need PDF 1.6.
  bool is_open_type() const { return open_type_ && cff_.empty(); }
  // The program as the file holds it, made once the text is drawn: a TrueType program without the
  // outlines of the glyphs not used (a subset), any other as it is embedded.
  struct FileProgram {
    std::string bytes;
    bool subset = false;
  };
  FileProgram file_program() const;
  // Writes the font's objects, the Type0 font dictionary at ref: the program as file_program gave it,
  // Flate-compressed as given (stored as it is when compressed is nothing).
  void write(PdfFileWriter& file, PdfRef ref, const FileProgram& program,
             const std::optional<std::string>& compressed) const;

 private:
  EmbeddedFont() = default;
  // The program as it is embedded.
  std::string_view embedded_program() const;
  // The name of a subset: the base name behind a tag made from the subset program.
  std::string subset_name(std::string_view subset) const;
  // Remembers the glyph as showing the character (the first one it showed), and its width.
  void remember(std::uint16_t glyph, char32_t code_point);
  // The glyph's advance as FreeType reads it from the program.
  double advance(std::uint16_t glyph) const;

  std::unique_ptr<FreeTypeFace> face_;
  SharedBytes program_;  // the face reads it
  std::vector<std::uint8_t> cff_;  // the bare CFF program that is embedded, if any
  bool open_type_ = false;         // PostScript outlines
  bool cid_keyed_ = false;
  std::string registry_ = "Adobe", ordering_ = "Identity";
  int supplement_ = 0;
  std::string base_name_;
  double units_per_em_ = 1000;
  struct UsedGlyph {
    char32_t character;  // the one it showed
    double width;
  };
  std::map<std::uint16_t, UsedGlyph> used_;
};

}  // namespace tavro::pdf
