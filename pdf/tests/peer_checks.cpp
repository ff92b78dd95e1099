/*
 * Runs command-line PDF tools on a file so that tests can judge it by programs independent of the
 * builder. Some functions hand back a tool's verdict or text; the renderers have a tool write a
 * grey PGM next to the input and load it through read_pgm. ink_overlap then scores two such images
 * by how well their dark pixels coincide.
 */
#include "peer_checks.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/fixtures/peer_tool.hpp"

namespace tavro::pdf::testing {
namespace {

// Grey values below this count as ink, so the palest edge pixels are treated as paper.
constexpr std::uint8_t kInk = 224;

// The mask may cover less than the image, so the two row strides differ; width and height must not
// exceed those of the image.
std::vector<bool> ink_mask(const GreyImage& image, int width, int height) {
  std::vector<bool> mask(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      mask[static_cast<std::size_t>(y) * width + x] = image.pixels[static_cast<std::size_t>(y) * image.width + x] < kInk;
  return mask;
}

// Accepts ink in the 3 by 3 block around the pixel, which forgives a shift of one pixel between
// renderers.
bool ink_near(const std::vector<bool>& mask, int width, int height, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < width && ny < height && mask[static_cast<std::size_t>(ny) * width + nx])
        return true;
    }
  return false;
}

}  // namespace

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool pdf_peers_available() {
  for (const char* tool : {"qpdf", "pdfinfo", "pdftotext", "pdftoppm", "mutool"}) {
    if (!fixtures::tool_available(tool)) return false;
  }
  return true;
}

// Both the exit status and the phrase are required; the output is returned either way so a failing
// test can show it.
QpdfCheck qpdf_check(const std::filesystem::path& pdf) {
  const auto run = fixtures::run_tool({"qpdf", "--check", pdf.string()});
  return {run.status == 0 && run.output.find("No syntax or stream encoding errors") != std::string::npos,
          run.output};
}

std::string pdfinfo(const std::filesystem::path& pdf, int first, int last) {
  return fixtures::run_tool({"pdfinfo", "-f", std::to_string(first), "-l", std::to_string(last), pdf.string()})
      .output;
}

// The final dash sends the text to standard output, where run_tool collects it.
std::string pdftotext(const std::filesystem::path& pdf) {
  return fixtures::run_tool({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).output;
}

GreyImage read_pgm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Exactly one whitespace byte ends the header. Skipping more would swallow first pixels whose
  // values happen to be whitespace codes, such as 10 or 32.
  in.get();
  if (magic != "P5" || width <= 0 || height <= 0 || max != 255) return {};
  GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  // A short read sets the stream's fail state and yields an empty image, not a partly filled one.
  return in ? image : GreyImage{};
}

GreyImage render_pdf_page(const std::filesystem::path& pdf, int page, int dpi) {
  // pdftoppm takes a prefix and appends .pgm itself, and -singlefile keeps it from adding a page
  // number. Page 2 of a.pdf therefore lands in a-poppler-2.pgm, apart from the MuPDF rendering.
  const auto prefix = pdf.parent_path() / (pdf.stem().string() + "-poppler-" + std::to_string(page));
  fixtures::run_tool({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                      std::to_string(page), "-singlefile", pdf.string(), prefix.string()});
  return read_pgm(prefix.string() + ".pgm");
}

GreyImage render_with_mupdf(const std::filesystem::path& file, int page, int dpi) {
  const auto out = file.parent_path() / (file.stem().string() + "-mupdf-" + std::to_string(page) + ".pgm");
  fixtures::run_tool({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "gray", "-o", out.string(),
                      file.string(), std::to_string(page)});
  return read_pgm(out);
}

// Counts ink in both directions, so ink missing from either image lowers the score: 10 of 10
// matched in one and 10 of 12 in the other give 20/22, about 0.91. Just the common top-left area
// is compared, and no ink at all scores 1, so callers must check the image sizes themselves.
double ink_overlap(const GreyImage& a, const GreyImage& b) {
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  const auto mask_a = ink_mask(a, width, height), mask_b = ink_mask(b, width, height);
  std::size_t matched = 0, unmatched = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (mask_a[i]) ++(ink_near(mask_b, width, height, x, y) ? matched : unmatched);
      if (mask_b[i]) ++(ink_near(mask_a, width, height, x, y) ? matched : unmatched);
    }
  return matched + unmatched == 0 ? 1.0 : double(matched) / double(matched + unmatched);
}

}  // namespace tavro::pdf::testing
