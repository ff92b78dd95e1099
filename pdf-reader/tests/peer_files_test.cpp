/*
 * Reads PDFs with the importer and with independent command-line tools, and fails where the two
 * disagree on pages, layers, annotations, painting or images; rebuilt fonts go through a sanitizer
 * instead. The tools run as child processes and their printed text is parsed: peer_view feeds
 * compare_with_peers, imported_kinds feeds compare_image_counts. Input is a folder of real
 * drawings, installed manuals, or files made on the spot in a scratch directory. Lists from both
 * sides are paired by position, so their counts are asserted equal before anything is indexed.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "paint_counts.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/image_files.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf_reader {
namespace {

namespace fs = std::filesystem;

// The trailing slash matters, as script names are appended to this directly.
const std::string kPeers = std::string(TAVRO_SOURCE_DIR) + "/pdf-reader/tests/peers/";

// Small manuals from Debian documentation packages that the test set-up installs.
const char* const kDebianDocs[] = {
    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
    "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz",
    "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz",
};

// Single quotes keep spaces and dollar signs in a path from the shell. A quote inside closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Error output is dropped and the exit status ignored: a tool that is absent or fails gives an
// empty or partial string. Callers have to notice that from the parsed values, as
// compare_with_peers does with the page count.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// A path that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What pdfinfo and mutool read of one file.
struct PeerView {
  // Stays 0 when pdfinfo prints no page count, which compare_with_peers treats as a failed run.
  std::size_t pages = 0;
  std::vector<std::pair<double, double>> sizes;  // points, turned by the page's rotation
  std::optional<std::string> producer;
  std::vector<std::pair<std::string, bool>> layers;
  // The page numbers are those printed by the script, and they must count as page_index does,
  // since both serve as keys for the same lookup.
  std::map<std::size_t, std::vector<std::string>> annotations;  // page -> "Type" or "Type x0 y0 x1 y1"
};

// Runs pdfinfo twice, because the page count from the first run is the end of the range the second
// one asks sizes for. Layers and annotations then come from a mutool script that prints one line
// for each.
PeerView peer_view(const std::string& path) {
  PeerView view;
  const std::string info = output_of("pdfinfo " + shell_quoted(path));
  std::smatch m;
  if (std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) view.pages = std::stoul(m[1]);
  if (std::regex_search(info, m, std::regex("Producer:\\s+([^\\n]*)"))) view.producer = m[1];
  const std::string sizes = output_of("pdfinfo -f 1 -l " + std::to_string(view.pages) + " " + shell_quoted(path));
  // One match spans a page's size line and the rotation line right after it, so a size is not
  // paired with another page's rotation. The middle part skips a paper name such as (A4).
  const std::regex size_line("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts[^\\n]*\\nPage\\s+\\d+ rot:\\s+(\\d+)");
  for (auto it = std::sregex_iterator(sizes.begin(), sizes.end(), size_line); it != std::sregex_iterator(); ++it) {
    const double w = std::stod((*it)[1]), h = std::stod((*it)[2]);
    // The printed size is the one before rotation. A quarter turn either way swaps the sides, as
    // 90 and 270 both leave 90 here: 595 x 842 turned by 90 is kept as 842 x 595.
    const bool turned = std::stoi((*it)[3]) % 180 == 90;
    view.sizes.emplace_back(turned ? h : w, turned ? w : h);
  }
  std::istringstream summary(output_of("mutool run " + shell_quoted(kPeers + "pdf_summary.js") + " " + shell_quoted(path)));
  for (std::string line; std::getline(summary, line);) {
    if (line.rfind("layer ", 0) == 0) {
      // For "layer true Cotas 2" the blank is found at 10, so the flag is the 4 characters from 6
      // and the name is the rest, blanks included.
      const std::size_t space = line.find(' ', 6);
      view.layers.emplace_back(line.substr(space + 1), line.substr(6, space - 6) == "true");
    } else if (line.rfind("annot ", 0) == 0) {
      std::istringstream words(line.substr(6));
      std::size_t page;
      words >> page;
      std::string rest;
      std::getline(words, rest);
      // The rest of the line still begins with the blank after the page number, so "annot 0 Square
      // 1 2 3 4" is stored under page 0 as "Square 1 2 3 4".
      view.annotations[page].push_back(rest.substr(1));
    }
  }
  return view;
}

// Declared ahead for the manuals' test, which comes before the definition.
void compare_image_counts(const std::string& path);

// A failed ASSERT leaves only this function, so a caller looping over files goes on with the next
// one.
void compare_with_peers(const std::string& path, const std::string& title) {
  SCOPED_TRACE(path);
  const PeerView peer = peer_view(path);
  // Together with the equal counts asserted next, this also guarantees that the first page looked
  // at below exists.
  ASSERT_GT(peer.pages, 0u) << "pdfinfo read nothing";
  const Document document = testing::read_document(file_bytes(path), title);

  ASSERT_EQ(document.pages.size(), peer.pages);
  ASSERT_EQ(peer.sizes.size(), peer.pages);
  for (std::size_t i = 0; i < peer.pages; ++i) {
    // Peer sizes are points, 72 to the inch, and the document's units are 96 to the inch: 595
    // points become 793.33. Multiplying first keeps the arithmetic in double.
    EXPECT_NEAR(document.pages[i].width, peer.sizes[i].first * 96 / 72, 0.01) << "page " << i;
    EXPECT_NEAR(document.pages[i].height, peer.sizes[i].second * 96 / 72, 0.01) << "page " << i;
  }
  // The first page has the bare title only when the file has no layers. Later pages are numbered
  // either way.
  EXPECT_EQ(document.pages[0].name, peer.layers.empty() ? title : title + " — Página 1");
  if (peer.pages > 1) EXPECT_EQ(document.pages[1].name, title + " — Página 2");
  EXPECT_EQ(document.metadata.source_product_vendor, peer.producer);

  for (const Page& page : document.pages) {
    // Each page is held to the whole file's layer list, in the same order.
    ASSERT_EQ(page.layers.size(), peer.layers.size());
    for (std::size_t i = 0; i < peer.layers.size(); ++i) {
      EXPECT_EQ(page.layers[i].name, peer.layers[i].first);
      EXPECT_EQ(page.layers[i].visible, peer.layers[i].second);
    }
  }

  // Every markup annotation mupdf lists is imported, on its page, lying where mupdf puts it.
  std::map<std::size_t, std::vector<const AnnotationEntry*>> ours;
  // Entries keep the document's order within their page, which is what allows the i-th of ours to
  // be paired with the i-th that mupdf lists.
  for (const AnnotationEntry& entry : document.annotations) ours[entry.page_index].push_back(&entry);
  static const std::set<std::string> kImported{"Square", "Circle", "Line", "Ink", "Polygon", "PolyLine", "FreeText"};
  std::size_t compared = 0;
  for (const auto& [page, listed] : peer.annotations) {
    std::vector<std::string> imported;
    for (const std::string& words : listed) {
      // An entry without coordinates has no blank, and substr then takes the whole string as its
      // type.
      if (kImported.contains(words.substr(0, words.find(' ')))) imported.push_back(words);
    }
    // Indexing creates an empty list for a page where we have nothing, so annotations we lack show
    // up as a count of 0 against mupdf's.
    ASSERT_EQ(ours[page].size(), imported.size()) << "page " << page;
    for (std::size_t i = 0; i < imported.size(); ++i, ++compared) {
      std::istringstream words(imported[i]);
      std::string type;
      double x0, y0, x1, y1;
      words >> type;
      // An entry listed without a rectangle has no position to check, but still counts as compared
      // because the increment sits in the loop header.
      if (!(words >> x0 >> y0 >> x1 >> y1)) continue;
      // Starting from the infinities means an annotation with no points fails the checks below
      // instead of passing as one at the origin.
      double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
      for (const AnnotationPoint& p : ours[page][i]->points) {
        min_x = std::min(min_x, p.x), min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x), max_y = std::max(max_y, p.y);
      }
      SCOPED_TRACE(type + " on page " + std::to_string(page));
      EXPECT_NEAR(min_x, x0 * 96 / 72, 0.01);
      EXPECT_NEAR(min_y, y0 * 96 / 72, 0.01);
      // For FreeText only the corner with the smallest coordinates has to agree.
      if (type != "FreeText") {
        EXPECT_NEAR(max_x, x1 * 96 / 72, 0.01);
        EXPECT_NEAR(max_y, y1 * 96 / 72, 0.01);
      }
    }
  }
  // The loop visits only pages where mupdf lists something, so this total is what catches
  // annotations of ours on other pages.
  EXPECT_EQ(compared, document.annotations.size());
}

TEST(PdfPeers, RealDrawingsMatchPdfinfoAndMupdf) {
  REAL_FILES_OR_SKIP(real_files);
  const fs::path folder = real_files / "pdf";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".pdf") continue;
    compare_with_peers(entry.path().string(), entry.path().stem().string());
    ++files;
  }
  // Without a minimum, a folder holding no PDFs would pass.
  EXPECT_GE(files, 4u);
}

TEST(PdfPeers, DebianManualsMatchPdfinfoAndMupdf) {
  fixtures::ScratchDir scratch;
  for (const char* doc : kDebianDocs) {
    if (!fs::exists(doc)) SKIP_OR_FAIL_UNDER_CI(doc << " is missing: run scripts/install-deps");
    std::string path = doc;
    if (path.ends_with(".gz")) {
      // Taking the stem drops only the last extension: crc-doc.1.0.pdf.gz unpacks to
      // crc-doc.1.0.pdf.
      const fs::path unpacked = scratch.path() / fs::path(path).stem();
      ASSERT_EQ(std::system(("gzip -dc " + shell_quoted(path) + " > " + shell_quoted(unpacked.string())).c_str()), 0);
      path = unpacked.string();
    }
    compare_with_peers(path, "Manual");
    testing::expect_paint_counts_of_mupdf(path);
    compare_image_counts(path);
  }
}

TEST(PdfPeers, AnnotationsWrittenByMupdfLandWhereMupdfShowsThem) {
  fixtures::ScratchDir scratch;
  const std::string path = (scratch.path() / "anotado.pdf").string();
  ASSERT_EQ(std::system(("mutool run " + shell_quoted(kPeers + "annotated_pdf.js") + " " + shell_quoted(path)).c_str()), 0);
  const Document document = testing::read_document(file_bytes(path), "Anotado");
  // The fixed number is needed because compare_with_peers is also content when both sides find no
  // annotations at all.
  EXPECT_EQ(document.annotations.size(), 14u);
  compare_with_peers(path, "Anotado");
}

}  // namespace
}  // namespace tavro::pdf_reader

namespace tavro::pdf_reader {
namespace {

TEST(PdfPeers, RealDrawingsPaintWhatMupdfPaints) {
  REAL_FILES_OR_SKIP(real_files);
  for (const auto& entry : fs::directory_iterator(real_files / "pdf")) {
    if (entry.path().extension() == ".pdf") testing::expect_paint_counts_of_mupdf(entry.path().string());
  }
}

// Goes into a clip group at the place where it stands, so the images come out in drawing order.
// The pointers lead into the given primitives and are good only while those live.
void count_images(const std::vector<Primitive>& primitives, std::vector<const Image*>& images) {
  for (const Primitive& primitive : primitives) {
    if (const auto* image = std::get_if<Image>(&primitive)) images.push_back(image);
    if (const auto* group = std::get_if<ClipGroup>(&primitive)) count_images(group->children, images);
  }
}

// One placed image as pdfimages -list shows it.
struct ListedImage {
  // Pages count from 1 here. num is the image's number in the list, which pdfimages also uses in
  // the names of extracted files.
  std::size_t page = 0, num = 0;
  std::string type, encoding;
  std::uint32_t width = 0, height = 0;
};

// The images pdfimages lists, less the kinds the import leaves out: inline images, soft masks,
// JPEG 2000, JBIG2 and CCITT data, and depths other than 8 except for stencils.
std::vector<ListedImage> imported_kinds(const std::string& path) {
  std::istringstream list(output_of("pdfimages -list " + shell_quoted(path)));
  std::vector<ListedImage> out;
  std::string line;
  // The first two lines are the column headings and a rule of dashes.
  std::getline(list, line);
  std::getline(list, line);
  while (std::getline(list, line)) {
    std::istringstream words(line);
    ListedImage image;
    std::size_t components, bits;
    std::string colour, interpolate, object;
    // Only the columns up to the object are read, and a line too short to fill them is passed
    // over.
    if (!(words >> image.page >> image.num >> image.type >> image.width >> image.height >> colour >> components >> bits >>
          image.encoding >> interpolate >> object)) {
      continue;
    }
    if (object == "[inline]" || (image.type != "image" && image.type != "stencil")) continue;
    if (image.encoding == "jpx" || image.encoding == "jbig2" || image.encoding == "ccitt") continue;
    // JPEG data is exempt from the depth rule, and so are stencils, which have one bit per pixel.
    if (image.type == "image" && image.encoding != "jpeg" && bits != 8) continue;
    out.push_back(image);
  }
  return out;
}

// The colour samples of a PNG read back, its alpha left out.
std::vector<std::uint8_t> colour_samples(const testing::PngPixels& png) {
  // Colour type 4 has grey and alpha, 2 samples a pixel, and type 6 has RGB and alpha, 4 samples.
  // The last of each step is dropped, so 10 20 30 255 gives 10 20 30. Types without alpha are
  // returned whole.
  const std::size_t step = png.colour_type == 4 ? 2 : png.colour_type == 6 ? 4 : 1;
  if (step == 1) return png.samples;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < png.samples.size(); i += step) {
    out.insert(out.end(), png.samples.begin() + static_cast<std::ptrdiff_t>(i),
               png.samples.begin() + static_cast<std::ptrdiff_t>(i + step - 1));
  }
  return out;
}

// Images placed per page: ours against pdfimages' list, in drawing order with their pixel sizes, and
// the colours of our PNGs against the PNGs pdfimages extracts.
void compare_image_counts(const std::string& path) {
  SCOPED_TRACE(path);
  const std::vector<ListedImage> listed = imported_kinds(path);
  fixtures::ScratchDir extracted;
  const std::string prefix = (extracted.path() / "peer").string();
  // The exit status is not checked: an image whose file did not appear is left out of the colour
  // comparison below, and the printed total shows how many were compared.
  if (!listed.empty()) std::system(("pdfimages -png " + shell_quoted(path) + " " + shell_quoted(prefix)).c_str());
  const Document document = testing::read_document(file_bytes(path));
  // at is the index in listed of the current page's first image. It moves forward only, which
  // relies on the list being in page order.
  std::size_t at = 0, compared_pixels = 0;
  for (std::size_t page = 0; page < document.pages.size(); ++page) {
    const Page& sheet = document.pages[page];
    std::vector<const Image*> ours;
    count_images(sheet.primitives, ours);
    std::size_t peers = 0;
    while (at + peers < listed.size() && listed[at + peers].page == page + 1) ++peers;
    // Both lists must be equally long before they are paired by index.
    ASSERT_EQ(ours.size(), peers) << "page " << page + 1;
    for (std::size_t i = 0; i < peers; ++i) {
      const ListedImage& peer = listed[at + i];
      // A placed image holds only a name, and its data is looked up among the page's resources.
      const auto resource = std::find_if(sheet.resources.begin(), sheet.resources.end(),
                                         [&](const Resource& r) { return r.name == ours[i]->name; });
      ASSERT_NE(resource, sheet.resources.end());
      EXPECT_EQ(resource->mime, peer.encoding == "jpeg" ? "image/jpeg" : "image/png");
      // For JPEG images the comparison ends at the kind of data, with no pixels read.
      if (resource->mime != "image/png") continue;
      const auto pixels = testing::read_png(resource->data.vector());
      EXPECT_EQ(pixels.width, peer.width);
      EXPECT_EQ(pixels.height, peer.height);
      char number[16];
      // The number is padded to three digits, so image 7 is in peer-007.png.
      std::snprintf(number, sizeof number, "-%03zu.png", peer.num);
      // A stencil has had its size compared by now, but its colours are not.
      if (peer.type != "image" || !fs::exists(prefix + number)) continue;
      const auto peer_pixels = testing::read_png(file_bytes(prefix + number));
      // Alpha is left out on our side because pdfimages writes a soft mask as an image of its own.
      EXPECT_EQ(colour_samples(pixels), colour_samples(peer_pixels)) << "image " << peer.num;
      ++compared_pixels;
    }
    at += peers;
  }
  // Falls short when the list names images on pages beyond the document's last one.
  EXPECT_EQ(at, listed.size());
  std::printf("%s: %zu images placed, %zu compared pixel by pixel with pdfimages\n", path.c_str(), at,
              compared_pixels);
}

TEST(PdfPeers, RealDrawingsPlaceTheImagesPdfimagesLists) {
  REAL_FILES_OR_SKIP(real_files);
  for (const auto& entry : fs::directory_iterator(real_files / "pdf")) {
    if (entry.path().extension() == ".pdf") compare_image_counts(entry.path().string());
  }
}

TEST(PdfPeers, EveryFontRebuiltFromARealDrawingPassesTheBrowsersSanitizer) {
  REAL_FILES_OR_SKIP(real_files);
  std::size_t fonts = 0;
  for (const auto& entry : fs::directory_iterator(real_files / "pdf")) {
    if (entry.path().extension() != ".pdf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const Document document = testing::read_document({std::istreambuf_iterator<char>(in), {}});
    for (const Page& page : document.pages) {
      for (const Resource& resource : page.resources) {
        if (resource.kind != ResourceKind::Font) continue;
        // The name passed joins file and resource, so a failure tells which drawing the font came
        // from.
        EXPECT_TRUE(testing::font_sanitizes(resource.data.vector(), entry.path().filename().string() + resource.name));
        ++fonts;
      }
    }
  }
  EXPECT_GE(fonts, 1u);  // the GIS map's symbols
}

// Images written by mupdf and rewritten by cairo (pdftocairo): grey, RGB with alpha, a palette and a
// JPEG, one drawn twice and one inside a form.
TEST(PdfPeers, ImagesWrittenByMupdfAndCairoMatchPdfimages) {
  fixtures::ScratchDir scratch;
  const fs::path dir = scratch.path();
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a tool opens it.
    std::ofstream((dir / name).string(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
  };
  // Sizes are width x height x samples: 60 bytes of RGBA for 5 x 3, 16 greys, and 6 indices that
  // cycle through the palette's 3 colours. The RGBA bytes include varying alpha, 51 for the first
  // pixel.
  std::vector<std::uint8_t> rgba(5 * 3 * 4), grey(4 * 4), indices(6);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 17);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 16);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 3);
  write("rgba.png", fixtures::png_file({5, 3, 6, 8, rgba, {}, {}}));
  write("grey.png", fixtures::png_file({4, 4, 0, 8, grey, {}, {}}));
  write("palette.png", fixtures::png_file({3, 2, 3, 8, indices, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {}}));
  write("photo.jpg", fixtures::cmyk_jpeg(8, 6, 0, 255, 255, 0));
  {
    // Both page files close with this block, which has to happen before mutool reads them.
    std::ofstream page1((dir / "p1.txt").string());
    page1 << "%%Image A rgba.png\n%%Image B grey.png\n%%Image C palette.png\n"
          << "q 100 0 0 60 10 10 cm /A Do Q q 40 0 0 40 200 10 cm /B Do Q q 30 0 0 20 300 10 cm /C Do Q "
          << "q 50 0 0 50 10 200 cm /A Do Q\n";
    std::ofstream page2((dir / "p2.txt").string());
    page2 << "%%Image D photo.jpg\n%%Image B grey.png\nq 80 0 0 60 10 10 cm /D Do Q q 20 0 0 20 100 100 cm /B Do Q\n";
  }
  const std::string made = (dir / "mupdf.pdf").string(), rewritten = (dir / "cairo.pdf").string();
  // Runs inside the directory because the page files name their images without a path.
  ASSERT_EQ(std::system(("cd " + shell_quoted(dir.string()) + " && mutool create -o mupdf.pdf p1.txt p2.txt").c_str()), 0);
  ASSERT_EQ(std::system(("pdftocairo -pdf " + shell_quoted(made) + " " + shell_quoted(rewritten)).c_str()), 0);
  for (const std::string& path : {made, rewritten}) {
    // Page one draws four images and page two draws two. The minimum keeps an empty list from
    // passing as a match.
    ASSERT_GE(imported_kinds(path).size(), 6u) << path;
    compare_image_counts(path);
  }
}

}  // namespace
}  // namespace tavro::pdf_reader
