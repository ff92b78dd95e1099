#include "fuzz/harness/check_outputs.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/geometry/geom_bin.hpp"
#include "core/geometry/geometry_json.hpp"
#include "core/geometry/page_geometry.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/svg/page_svg.hpp"

namespace tavro::fuzz {
namespace {

// Every sheet of a package goes through the same code; checking more of them only slows each run.
constexpr std::size_t kCheckedPages = 8;
// The tolerances the viewer asks for: exact geometry, and the thinned canvas buffer.
constexpr double kExactTolerance = 0;
constexpr double kCanvasTolerance = 0.5;

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "output check failed: %s: %s\n", what, detail.c_str());
  std::abort();
}

void check_svg(const std::string& svg) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(svg.data(), svg.size(), pugi::parse_default);
  if (parsed) return;
  finding("page SVG is not well-formed XML", parsed.description());
}

void check_json(const std::string& json) {
  if (!nlohmann::json::accept(json)) finding("geometry JSON does not parse", json.substr(0, 200));
}

}  // namespace

void check_document_outputs(const Document& document) {
  for (std::size_t index = 0; index < document.pages.size() && index < kCheckedPages; ++index) {
    const Page& page = document.pages[index];
    check_json(page_geometry_to_json(page_geometry(page, kExactTolerance)));
    const auto buffer = encode_geom_bin(page_geometry(page, kCanvasTolerance));
    if (buffer.size() < sizeof kGeomBinMagic) finding("geomBin shorter than its header", "");
    check_svg(page_to_svg(page, false));
    page_text(page, WalkOptions{.hidden_too = true});
  }
}

}  // namespace tavro::fuzz
