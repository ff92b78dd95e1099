#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "converter/fallback_font.hpp"
#include "converter/standalone_face.hpp"
#include "core/support/free_type_face.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::converter {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void put_u32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A font collection of the faces, as a .ttc file holds them: a header listing each face's table
// directory, then every face's directory and tables, the tables' offsets counted from the file's start.
Bytes font_collection(const std::vector<Bytes>& faces) {
  Bytes out{'t', 't', 'c', 'f', 0, 1, 0, 0};
  put_u32(out, static_cast<std::uint32_t>(faces.size()));
  const std::size_t offsets = out.size();
  out.resize(out.size() + 4 * faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const Bytes& face = faces[f];
    const std::size_t at = out.size(), tables = std::size_t{face[4]} << 8 | face[5];
    set_u32(out, offsets + 4 * f, static_cast<std::uint32_t>(at));
    out.insert(out.end(), face.begin(), face.begin() + 12 + 16 * tables);
    for (std::size_t t = 0; t < tables; ++t) {
      const std::size_t record = 12 + 16 * t, offset = u32(face, record + 8), length = u32(face, record + 12);
      set_u32(out, at + record + 8, static_cast<std::uint32_t>(out.size()));
      out.insert(out.end(), face.begin() + offset, face.begin() + offset + length);
      out.resize((out.size() + 3) & ~std::size_t{3});
    }
  }
  return out;
}

// The advance FreeType reads for the character's glyph in the program; nothing when it cannot open it.
std::optional<long> advance_of(const Bytes& program, char32_t c) {
  const auto face = FreeTypeFace::open(program);
  if (!face) return std::nullopt;
  return (*face)->unscaled_advance((*face)->glyph_of(c));
}

// A face of a collection comes out as a font file of its own that FreeType reads as that face, named
// after it; a whole TrueType file comes out as it is; other files, faces a file does not hold and
// collections cut short or with tables of more than their size give nothing.
TEST(StandaloneFace, FacesOfCollectionsAndFontFilesAreEmbeddableAndNothingElse) {
  const Bytes sans = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
              mono = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  if (sans.empty() || mono.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans and Sans Mono are not installed");
  const Bytes collection = font_collection({sans, mono});
  const fixtures::ScratchDir dir;
  const auto ttc = dir.write("Familia.ttc", collection);

  for (const auto& [index, own] : {std::pair{0, &sans}, std::pair{1, &mono}}) {
    SCOPED_TRACE(index);
    const auto font = embeddable_font({ttc.string(), index});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->file_name, index == 0 ? "Familia.ttf" : "Familia-1.ttf");
    ASSERT_TRUE(advance_of(font->program.vector(), 'A'));
    EXPECT_EQ(advance_of(font->program.vector(), 'A'), advance_of(*own, 'A'));
  }
  EXPECT_EQ(standalone_face(sans, 0), sans);

  Bytes cut = collection, overlapping = collection;
  cut.resize(collection.size() / 2);
  // Every table of the second face is the whole file.
  const std::size_t second = u32(collection, 16), tables = std::size_t{collection[second + 4]} << 8 | collection[second + 5];
  for (std::size_t t = 0; t < tables; ++t) {
    set_u32(overlapping, second + 12 + 16 * t + 8, 0);
    set_u32(overlapping, second + 12 + 16 * t + 12, static_cast<std::uint32_t>(collection.size()));
  }
  const std::pair<const char*, std::optional<Bytes>> nothing[] = {
      {"a face the collection does not hold", standalone_face(collection, 2)},
      {"a second face of a single font file", standalone_face(sans, 1)},
      {"a collection cut short", standalone_face(cut, 1)},
      {"a face whose tables add up to more than the file", standalone_face(overlapping, 1)},
      {"a Type 1 font", standalone_face(Bytes{'%', '!', 'P', 'S', '-', 'A', 'd', 'o', 'b', 'e', 'F', 'o', 'n', 't'}, 0)},
      {"a compressed web font", standalone_face(Bytes{'w', 'O', 'F', '2', 0, 1, 0, 0, 0, 0, 0, 0}, 0)},
  };
  for (const auto& [what, face] : nothing) EXPECT_FALSE(face) << what;
}

}  // namespace
}  // namespace tavro::converter
