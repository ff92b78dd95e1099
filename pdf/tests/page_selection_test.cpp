/*
 * Checks how a requested list of page indices becomes the pages to export, and which text an
 * export error shows. On success select_pages gives ascending indices without duplicates, all
 * below the page count; on failure the error keeps the request untouched, so its message can quote
 * it.
 */
#include <gtest/gtest.h>

#include "pdf/page_selection.hpp"

namespace tavro::pdf {
namespace {

using Indices = std::vector<std::size_t>;

TEST(PdfPageSelection, RequestsBecomeAscendingSelections) {
  // With three pages the valid indices are 0 to 2, so {5, 1, 1, 9} loses 5, 9 and the repeated 1.
  // A missing request and an empty one both select all pages.
  const std::pair<std::optional<Indices>, Indices> cases[] = {
      {std::nullopt, {0, 1, 2}}, {Indices{}, {0, 1, 2}}, {Indices{2, 0, 2}, {0, 2}},
      {Indices{5, 1, 1, 9}, {1}}, {Indices{10, 1}, {1}},
  };
  for (const auto& [request, expected] : cases) {
    const auto selection = select_pages(3, request);
    ASSERT_TRUE(selection);
    EXPECT_EQ(*selection, expected);
  }
  // Zero pages without a request is a success with nothing selected.
  const auto none = select_pages(0, std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(PdfPageSelection, RequestWithoutAnySheetFailsWithTheRequestAsGiven) {
  const std::pair<Indices, std::string> cases[] = {
      {{7}, "Selecção de páginas inválida (índices: [7])"},
      {{9, 3, 9}, "Selecção de páginas inválida (índices: [9, 3, 9])"},
  };
  for (const auto& [request, message] : cases) {
    const auto selection = select_pages(3, request);
    ASSERT_FALSE(selection);
    EXPECT_EQ(selection.error().requested(), request);
    EXPECT_EQ(selection.error().message(), message);
  }
}

TEST(PdfExportErrors, DisplayTexts) {
  const std::pair<PdfExportError, std::string> cases[] = {
      {PdfExportError::empty_document(), "Documento sem páginas"},
      {PdfExportError::invalid_page_size(-12.5, 1122.5), "Página com dimensões inválidas: -12.5×1122.5"},
      {PdfExportError::font("x"), "Erro a embeber fonte: x"},
      {PdfExportError::image("logo.png", "corrompida"), "Erro a embeber imagem 'logo.png': corrompida"},
      {PdfExportError::serialize("disco"), "Erro a serializar PDF: disco"},
      {PdfExportError::annotations("y"), "Erro a injectar anotações /Annot: y"},
      {PdfExportError::other("z"), "Outro erro: z"},
  };
  for (const auto& [error, message] : cases) EXPECT_EQ(error.message(), message);
}

}  // namespace
}  // namespace tavro::pdf
