#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavro::pdf::testing {

// Writes the bytes to the path.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// True when every peer program the PDF tests call is installed.
bool pdf_peers_available();

// The output of qpdf --check, and whether it found the file clean.
struct QpdfCheck {
  bool clean = false;
  std::string report;
};
QpdfCheck qpdf_check(const std::filesystem::path& pdf);

// pdfinfo's text for the file (pages first to last), or empty on failure.
std::string pdfinfo(const std::filesystem::path& pdf, int first = 1, int last = 1);
// pdftotext's text of the whole file.
std::string pdftotext(const std::filesystem::path& pdf);

// A greyscale picture: width × height bytes, row by row.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
// Reads a binary PGM (P5) file, or an empty image.
GreyImage read_pgm(const std::filesystem::path& path);
// Page `page` (from 1) of a PDF rendered by poppler at that resolution.
GreyImage render_pdf_page(const std::filesystem::path& pdf, int page, int dpi);
// Page `page` (from 1) of an XPS or PDF file rendered by mupdf at that resolution.
GreyImage render_with_mupdf(const std::filesystem::path& file, int page, int dpi);

// Intersection over union of the inked pixels (darker than 224) of two renders, with a tolerance of
// one pixel: an ink pixel of either counts as shared when the other has ink within one pixel of it, so
// that anti-aliasing differences do not count. 1 when neither has ink.
double ink_overlap(const GreyImage& a, const GreyImage& b);

}  // namespace tavro::pdf::testing
