// Every hostile file through the host as the viewer drives it: each command answers, the host stays
// under its memory limit and spends little time, and each page's SVG is well-formed XML.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "core/support/json.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/test_support/limited_child.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using test_support::LimitedChild;

constexpr std::uint64_t kMemoryLimit = std::uint64_t{2} << 30;
// Loose on purpose: an optimised host answers each command of these files within about a second
// (bench_hostile has the figures); sanitizer builds are many times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kCpuSecondsLimit = 900;
// The memory bombs fill the content budgets by design, which takes minutes under the sanitizers, and
// their peak memory means nothing there; optimised builds run them.
constexpr bool kRunsMemoryBombs = false;
#else
constexpr double kCpuSecondsLimit = 90;
constexpr bool kRunsMemoryBombs = true;
#endif

const fs::path kHostileDir = fs::path(TAVRO_SOURCE_DIR) / ".." / "shared" / "hostile";

const char* const kFiles[] = {
    "01-hang-thinning-zigzag.dwfx",
    "01b-hang-thinning-zigzag-w2d.dwf",
    "02-hang-manifest-attributes.dwf",
    "03-hang-dwfx-page-matching.dwfx",
    "04-mem-dwf-sections-share-one-w2d.dwf",
    "05-mem-w2d-line-bomb.dwf",
    "06-mem-xaml-path-bomb.dwfx",
    "07-mem-dwfx-image-bomb.dwfx",
    "08-mem-whip-jpeg-bomb.dwf",
    "09a-svg-nul-in-w2d-text.dwf",
    "09b-svg-nul-in-whip-text.dwf",
    "09c-svg-control-chars-xaml.dwfx",
    "09d-fuzzer-found-nul.dwf",
};

// The answer line to call, which must be one of the host's three answer forms ("" when none came);
// it stays valid until the next call.
std::string_view ask(LimitedChild& host, const Json& call) {
  const auto line = host.ask(dump_json(call));
  if (!line) {
    ADD_FAILURE() << "no answer to " << dump_json(call);
    return "";
  }
  EXPECT_TRUE(line->starts_with("{\"ok\":") || line->starts_with("{\"bytes\":") || line->starts_with("{\"err\":"))
      << line->substr(0, 200);
  return *line;
}

bool answered(std::string_view line, std::string_view form) {
  return line.starts_with("{\"" + std::string(form) + "\":");
}

void expect_well_formed(std::string& svg, std::size_t page) {
  pugi::xml_document document;
  const auto parsed = document.load_buffer_inplace(svg.data(), svg.size(), pugi::parse_default);
  EXPECT_TRUE(parsed) << "page " << page << ": " << parsed.description() << " at " << parsed.offset;
}

class HostileFileTest : public testing::TestWithParam<const char*> {};

TEST_P(HostileFileTest, EveryCommandAnswersWithinBounds) {
  if (!fs::is_directory(kHostileDir)) SKIP_OR_FAIL_UNDER_CI("../shared/hostile is absent");
  const std::string file = GetParam();
  if (!kRunsMemoryBombs && file.find("-mem-") != std::string::npos)
    GTEST_SKIP() << "memory bombs run in optimised builds";
  LimitedChild host(TAVRO_IPC_PATH, kMemoryLimit);
  ASSERT_TRUE(host.running());

  const std::string_view opened = ask(host, {{"cmd", "open_file"}, {"args", {{"path", (kHostileDir / file).string()}}}});
  if (answered(opened, "ok")) {
    const Json info = Json::parse(opened)["ok"];
    const std::string id = info["id"];
    const std::size_t pages = info["page_count"];
    for (std::size_t page = 0; page < pages; ++page) {
      const Json sheet = {{"docId", id}, {"pageIndex", page}};
      const std::string_view svg = ask(host, {{"cmd", "get_page_svg"}, {"args", sheet}});
      ASSERT_TRUE(answered(svg, "ok")) << svg.substr(0, 200);
      Json answer = Json::parse(svg);
      expect_well_formed(answer["ok"].get_ref<std::string&>(), page);
      Json exact = sheet, canvas = sheet;
      exact["tolerance"] = 0;
      canvas["tolerance"] = 0.5;
      EXPECT_TRUE(answered(ask(host, {{"cmd", "get_page_geometry"}, {"args", exact}}), "ok"));
      EXPECT_TRUE(answered(ask(host, {{"cmd", "get_page_geometry_bin"}, {"args", canvas}}), "bytes"));
    }
    EXPECT_TRUE(answered(ask(host, {{"cmd", "get_page_texts"}, {"args", {{"docId", id}}}}), "ok"));
    EXPECT_TRUE(answered(ask(host, {{"cmd", "get_document_info"}, {"args", {{"docId", id}}}}), "ok"));
  }

  const auto usage = host.finish();
  EXPECT_TRUE(usage.exited && usage.exit_code == 0) << "signal " << usage.signal;
  EXPECT_LT(usage.peak_rss_bytes, kMemoryLimit);
  EXPECT_LT(usage.cpu_seconds, kCpuSecondsLimit);
  RecordProperty("peak_rss_mib", std::to_string(usage.peak_rss_bytes >> 20));
  RecordProperty("cpu_seconds", std::to_string(usage.cpu_seconds));
}

std::string test_name(const testing::TestParamInfo<const char*>& info) {
  std::string name = std::string(info.param).substr(0, 3);
  if (name.back() == '-') name.pop_back();
  return "File" + name;
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, HostileFileTest, testing::ValuesIn(kFiles), test_name);

// The PDF bombs: every command on the first page answers, and the host, which writes answers of
// hundreds of megabytes as it makes them, stays under 1 GiB.
constexpr std::uint64_t kPdfMemoryLimit = std::uint64_t{1} << 30;

const char* const kPdfFiles[] = {
    "annots-100k.pdf", "content-inflates-320MB.pdf", "forms-2-way-40-deep.pdf",
    "image-16000x16000-inflates-768MB.pdf", "images-200-distinct-3MB-each.pdf", "kids-100k-same-page.pdf",
    "kids-2000-same-page.pdf", "lines-1M.pdf", "lines-3M.pdf", "ocgs-50k.pdf", "path-2M-points.pdf",
};

class HostilePdfTest : public testing::TestWithParam<const char*> {};

TEST_P(HostilePdfTest, EveryCommandOnTheFirstPageAnswersUnderTheMemoryLimit) {
  if (!fs::is_directory(kHostileDir / "pdf")) SKIP_OR_FAIL_UNDER_CI("../shared/hostile/pdf is absent");
  if (!kRunsMemoryBombs) GTEST_SKIP() << "memory bombs run in optimised builds";
  LimitedChild host(TAVRO_IPC_PATH, kPdfMemoryLimit);
  ASSERT_TRUE(host.running());

  const std::string path = (kHostileDir / "pdf" / GetParam()).string();
  const std::string_view opened = ask(host, {{"cmd", "open_file"}, {"args", {{"path", path}}}});
  ASSERT_TRUE(answered(opened, "ok")) << opened.substr(0, 200);
  const Json info = Json::parse(opened)["ok"];
  const std::string id = info["id"];
  if (info["page_count"] > 0) {
    const Json sheet = {{"docId", id}, {"pageIndex", 0}};
    Json exact = sheet, canvas = sheet;
    exact["tolerance"] = 0;
    canvas["tolerance"] = 0.5;
    const std::string_view svg = ask(host, {{"cmd", "get_page_svg"}, {"args", sheet}});
    EXPECT_TRUE(answered(svg, "ok") && svg.ends_with("</svg>\\n\"}")) << svg.substr(0, 200);
    EXPECT_TRUE(answered(ask(host, {{"cmd", "get_page_geometry"}, {"args", exact}}), "ok"));
    EXPECT_TRUE(answered(ask(host, {{"cmd", "get_page_geometry_bin"}, {"args", canvas}}), "bytes"));
  }
  EXPECT_TRUE(answered(ask(host, {{"cmd", "get_page_texts"}, {"args", {{"docId", id}}}}), "ok"));

  const auto usage = host.finish();
  EXPECT_TRUE(usage.exited && usage.exit_code == 0) << "signal " << usage.signal;
  EXPECT_LT(usage.peak_rss_bytes, kPdfMemoryLimit);
  RecordProperty("peak_rss_mib", std::to_string(usage.peak_rss_bytes >> 20));
  RecordProperty("cpu_seconds", std::to_string(usage.cpu_seconds));
}

std::string pdf_test_name(const testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char* c = info.param; *c != '.'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(HostilePdfs, HostilePdfTest, testing::ValuesIn(kPdfFiles), pdf_test_name);

}  // namespace
}  // namespace tavro
