#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "core/model/primitive_walk.hpp"
#include "core/support/utf.hpp"
#include "free_type_face.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf_reader {
namespace {

namespace fs = std::filesystem;

// Manuals typeset by pdfTeX and by groff (gropdf), from Debian documentation packages the test set-up
// installs; the groff ones are French, with accented letters. (The zlib manual is left out: it is
// mostly formulas, whose subscripts pdftotext glues to the letter before them.)
const char* const kTextManuals[] = {
    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
    "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz",
    "/usr/share/doc/groff-base/examples/mom/mon_premier_doc.pdf.gz",
    "/usr/share/doc/groff-base/examples/mom/typesetting.pdf.gz",
    "/usr/share/doc/groff-base/examples/mom/letter.pdf.gz",
};

// Pages whose words agree with pdftotext's at least this much (shared words over all words).
constexpr double kMinJaccard = 0.9;

std::vector<std::uint8_t> manual_bytes(const std::string& path) {
  if (path.ends_with(".gz")) {
    const auto unpacked = fixtures::run_tool({"gzip", "-dc", path});
    return {unpacked.output.begin(), unpacked.output.end()};
  }
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Words of a text: runs of letters and digits (punctuation set in another font is a text of its own
// here, while pdftotext glues it to the word); typographic ligatures spelt out, since readers differ.
std::set<std::string> words_of(std::string_view text) {
  std::string plain(text);
  const std::pair<std::string_view, std::string_view> ligatures[] = {
      {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
  for (const auto& [ligature, letters] : ligatures) {
    for (std::size_t at; (at = plain.find(ligature)) != std::string::npos;) plain.replace(at, ligature.size(), letters);
  }
  std::set<std::string> words;
  std::string word;
  for (const char c : plain) {
    if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
      word += c;
    } else if (!word.empty()) {
      words.insert(std::exchange(word, {}));
    }
  }
  if (!word.empty()) words.insert(word);
  return words;
}

double jaccard(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::size_t shared = 0;
  for (const std::string& word : a) shared += b.contains(word);
  const std::size_t all = a.size() + b.size() - shared;
  return all == 0 ? 1.0 : static_cast<double>(shared) / static_cast<double>(all);
}

std::vector<std::string> page_texts(const Document& document) {
  std::vector<std::string> texts;
  for (const Page& page : document.pages) {
    texts.push_back(page_text(page, WalkOptions{.hidden_too = true}));
  }
  return texts;
}

// pdftotext's text of each page in content order (pages end with a form feed); like ours, words
// hyphenated at a line end stay in two pieces.
std::vector<std::string> pdftotext_pages(const fs::path& file) {
  const auto run = fixtures::run_tool({"pdftotext", "-raw", "-enc", "UTF-8", file.string(), "-"});
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t end; (end = run.output.find('\f', start)) != std::string::npos; start = end + 1) {
    pages.push_back(run.output.substr(start, end - start));
  }
  return pages;
}

TEST(PdfTextPeers, ManualWordsMatchPdftotext) {
  if (!fixtures::tool_available("pdftotext")) SKIP_OR_FAIL_UNDER_CI("pdftotext is not installed");
  fixtures::ScratchDir scratch;
  for (const char* manual : kTextManuals) {
    if (!fs::exists(manual)) SKIP_OR_FAIL_UNDER_CI(manual << " is missing: run scripts/install-deps");
    const auto bytes = manual_bytes(manual);
    const fs::path copy = scratch.write("manual.pdf", bytes);
    const auto ours = page_texts(testing::read_document(bytes));
    const auto theirs = pdftotext_pages(copy);
    ASSERT_EQ(ours.size(), theirs.size()) << manual;
    double lowest = 1;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const double score = jaccard(words_of(ours[i]), words_of(theirs[i]));
      lowest = std::min(lowest, score);
      EXPECT_GE(score, kMinJaccard) << manual << " page " << i + 1;
    }
    std::printf("%s: lowest page Jaccard %.3f\n", manual, lowest);
  }
}

TEST(PdfTextPeers, AccentedLettersComeOutAsPdftotextReadsThem) {
  const char* manual = "/usr/share/doc/groff-base/examples/mom/mon_premier_doc.pdf.gz";
  if (!fs::exists(manual)) SKIP_OR_FAIL_UNDER_CI(manual << " is missing: run scripts/install-deps");
  const auto words = words_of(page_texts(testing::read_document(manual_bytes(manual)))[1]);
  for (const char* word : {"différentes", "évolutions", "matières"}) EXPECT_TRUE(words.contains(word)) << word;
}

// The characters of every text that names a font resource, each mapped to a glyph by the rebuilt
// program; answers how many were checked.
std::size_t check_font_resources(const Page& page) {
  std::size_t checked = 0;
  std::vector<const Text*> texts;
  const auto collect = [&](const auto& self, const std::vector<Primitive>& primitives) -> void {
    for (const Primitive& p : primitives) {
      if (const auto* text = get_if_unboxed<Text>(&p); text && !text->font_uri.empty()) texts.push_back(text);
      if (const auto* clip = std::get_if<ClipGroup>(&p)) self(self, clip->children);
    }
  };
  collect(collect, page.primitives);
  for (const Resource& resource : page.resources) {
    if (resource.kind != ResourceKind::Font) continue;
    const testing::FreeTypeFace face(resource.data.vector());
    EXPECT_TRUE(face.loaded()) << resource.name;
    for (const Text* text : texts) {
      if (text->font_uri != resource.name) continue;
      for (const char32_t c : utf8_to_code_points(text->text)) {
        EXPECT_NE(face.glyph(c), 0u) << resource.name << " U+" << std::hex << std::uint32_t(c);
        ++checked;
      }
    }
  }
  return checked;
}

TEST(PdfTextPeers, RealDrawingsGiveTheWordsPdftotextFinds) {
  REAL_FILES_OR_SKIP(real_files);
  std::size_t glyphs_checked = 0;
  for (const auto& entry : fs::directory_iterator(real_files / "pdf")) {
    if (entry.path().extension() != ".pdf") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const Document document =
        testing::read_document({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    const auto ours = page_texts(document);
    const auto theirs = pdftotext_pages(entry.path());
    ASSERT_EQ(ours.size(), theirs.size()) << entry.path();
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const auto peer_words = words_of(theirs[i]);
      // A map's one icon glyph comes from a font without ToUnicode, which pdftotext guesses at.
      if (peer_words.size() < 5) continue;
      EXPECT_GE(jaccard(words_of(ours[i]), peer_words), kMinJaccard) << entry.path() << " page " << i + 1;
    }
    for (const Page& page : document.pages) glyphs_checked += check_font_resources(page);
  }
  EXPECT_GT(glyphs_checked, 10u);  // the die-cut drawing's title, in its rebuilt subset of Arial
}

}  // namespace
}  // namespace tavro::pdf_reader
