#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavro::converter::testing {

// Where a rendered sheet has ink, on a coarse grid of cells laid over the whole sheet.
struct InkGrid {
  static constexpr std::size_t kCells = 64;
  std::vector<bool> cells = std::vector<bool>(kCells * kCells, false);
};

struct PeerRun {
  std::vector<InkGrid> pages;  // one per rendered page, in page order
  std::string errors;          // the peer's error lines; empty when it rendered cleanly
};

bool have_program(const std::string& name);
// mutool draw of every page of an XPS package (the file is given an .xps name first).
PeerRun mutool_pages(const std::filesystem::path& package, const std::filesystem::path& scratch);
// xpstopng (libgxps) of every page (the file is given an .xps name first); its errors are the lines
// it printed and its exit status.
PeerRun xpstopng_pages(const std::filesystem::path& package, const std::filesystem::path& scratch);
// The SVG drawn with librsvg on white.
InkGrid svg_ink(const std::string& svg, double width, double height);
std::size_t inked_cells(const InkGrid& grid);
// Cells inked in both over cells inked in either; 1 when neither has ink.
double ink_iou(const InkGrid& a, const InkGrid& b);

}  // namespace tavro::converter::testing
