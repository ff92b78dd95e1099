/*
 * Opens generated and real files through open_drawing and checks which reader gets them, by the
 * format of the result or the error. File name and content are varied apart: a dwf or dwfx
 * extension, whatever its letter case, binds the file to that reader even when the content is of
 * the other kind, while with other names both kinds open and a failure carries the DWF reader's
 * message.
 */
#include <gtest/gtest.h>

#include "core/loader/open_drawing.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"
#include "tools/fixtures/dwfx_builder.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace tavro {
namespace {

using fixtures::ScratchDir;

std::vector<std::uint8_t> dwf_package() {
  fixtures::DwfPackageSpec spec;
  fixtures::DwfSectionSpec section;
  section.title = "Planta";
  section.resources = {{"2d streaming graphics", "p.w2d", ""}};
  spec.sections = {section};
  // The entry carries the name the section's resource refers to, so the manifest and the stream
  // agree.
  spec.entries = {{"p.w2d", fixtures::W2dStreamWriter().header().line(0, 0, 10, 10).end().bytes()}};
  return fixtures::build_dwf_package(spec);
}

std::vector<std::uint8_t> dwfx_package() {
  // The document names its page relative to its own folder: Pages/1.fpage from Documents/1 is the
  // part Documents/1/Pages/1.fpage.
  return fixtures::DwfxBuilder()
      .opc_skeleton()
      .fixed_page("Documents/1/Pages/1.fpage", 100, 10, "")
      .fixed_document("Documents/1/FixedDocument.fdoc", {{"Pages/1.fpage", "100", "10"}})
      .build();
}

const std::string kNoDwfSheets =
    "Formato inválido: Ficheiro DWF sem páginas legíveis: nem o manifest nem o scan directo encontraram streams W2D "
    "válidos. O ficheiro pode estar corrompido ou usar um formato proprietário não suportado.";
const std::string kNotDwf =
    "Formato inválido: Ficheiro não é um DWF válido (não é ZIP nem formato DWF antigo Whip!)";

TEST(OpenDrawing, PicksTheReaderByExtension) {
  ScratchDir dir;
  const auto dwf = dwf_package();
  const auto dwfx = dwfx_package();
  struct Case {
    const char* name;
    // A reference, so the packages are not copied into the table. The vector written in place for
    // notes.txt lives as long as the table, since it is bound in the brace initialisation of an
    // aggregate.
    const std::vector<std::uint8_t>& bytes;
    std::optional<SourceFormat> format;  // absent: fails with message
    std::string message;
  };
  const Case cases[] = {
      {"plan.zip", dwf, SourceFormat::Dwf, ""},
      {"plan", dwf, SourceFormat::Dwf, ""},
      {".dwf", dwf, SourceFormat::Dwf, ""},
      {"plan.zip.DWFx.zip", dwfx, SourceFormat::Dwfx, ""},
      {"sheet.dwf.x", dwfx, SourceFormat::Dwfx, ""},
      // DWF names go to the DWF reader alone, which finds no W2D sheet in a DWFx package.
      {"PLAN.DWF", dwfx, std::nullopt, kNoDwfSheets},
      {"plan.Dwf", dwfx, std::nullopt, kNoDwfSheets},
      {"notes.txt", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}, std::nullopt, kNotDwf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = open_drawing(dir.write(c.name, c.bytes));
    if (c.format) {
      ASSERT_TRUE(document) << document.error().message();
      EXPECT_EQ(document->source_format, *c.format);
    } else {
      ASSERT_FALSE(document);
      EXPECT_EQ(document.error().message(), c.message);
    }
  }

  // A DWF package named .DWFX goes to the DWFx reader alone and gets its error.
  const auto as_dwfx = open_drawing(dir.write("plan.DWFX", dwf));
  ASSERT_FALSE(as_dwfx);
  // The DWFx reader's own wording is not pinned; the test needs only that the DWF reader's message
  // about missing sheets does not appear.
  EXPECT_NE(as_dwfx.error().message(), kNoDwfSheets);
}

TEST(OpenDrawing, MissingFilesAndPathsWithoutAFileName) {
  ScratchDir dir;
  const auto missing_dwfx = open_drawing(dir.path() / "absent.dwfx");
  ASSERT_FALSE(missing_dwfx);
  EXPECT_EQ(missing_dwfx.error().kind(), CoreError::Kind::Io);
  const auto missing_dwf = open_drawing(dir.path() / "absent.dwf");
  ASSERT_FALSE(missing_dwf);
  EXPECT_EQ(missing_dwf.error().kind(), CoreError::Kind::Io);
  // The DWF reader has the last word: a directory cannot be read.
  const auto dot_dot = open_drawing(dir.path() / "sub" / "..");
  ASSERT_FALSE(dot_dot);
  EXPECT_EQ(dot_dot.error().kind(), CoreError::Kind::Io);
}

TEST(OpenDrawing, RealDwfFilesGiveTheDwfReadersMessages) {
  REAL_FILES_OR_SKIP(dir);
  const auto floor_plan = open_drawing(dir / "dwf6-floor-plan.dwf");
  ASSERT_FALSE(floor_plan);
  EXPECT_EQ(floor_plan.error().kind(), CoreError::Kind::Unsupported);
  // The extension alone is not enough: this file reaches the DWF reader by its name and is turned
  // down for its content.
  const auto dxf = open_drawing(dir / "dxf-misnamed.dwf");
  ASSERT_FALSE(dxf);
  EXPECT_EQ(dxf.error().message(), kNotDwf);
}

}  // namespace
}  // namespace tavro
