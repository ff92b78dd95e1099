/*
 * Checks has_pdf_extension and pdf_title against one table of paths, covering letter case,
 * trailing separators, dot files and paths that yield no usable name.
 */
#include <gtest/gtest.h>

#include "core/support/file_name.hpp"

namespace tavro {
namespace {

TEST(FileName, PdfExtensionAndTitle) {
  struct Case {
    const char* path;
    bool pdf;
    const char* title;
  };
  // The title falls back to "documento" for an empty name or one that is not valid UTF-8. The
  // split literal in the last row stops the hex escape from swallowing the f.
  const Case cases[] = {
      {"/a/plan.pdf", true, "plan"},
      {"/a/PLAN.PDF", true, "PLAN"},
      {"/a/b.c.Pdf", true, "b.c"},
      {"/a/.pdf", false, ".pdf"},
      {"/a/plan.pdf/", true, "plan"},
      {"/a/plan.pdf/.", true, "plan"},
      {"/a/..", false, "documento"},
      {"/", false, "documento"},
      {"", false, "documento"},
      {"plan.pdfx", false, "plan"},
      {"plan", false, "plan"},
      {"/a/\xff\xfe.pdf", true, "documento"},
      {"/a/plan.p\xc3\xb0" "f", false, "plan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_pdf_extension(c.path), c.pdf) << c.path;
    EXPECT_EQ(pdf_title(c.path), c.title) << c.path;
  }
}

}  // namespace
}  // namespace tavro
