// Writes the two-sheet DWFx that the browser tests open through the loopback host.
// Usage: shell_fixture_writer <output.dwfx>
#include <fstream>
#include <iostream>

#include "tools/fixtures/dwfx_builder.hpp"

// Exits with 2 on wrong usage, 1 when the file could not be written and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: shell_fixture_writer <output.dwfx>\n";
    return 2;
  }
  // The line runs from 10,10 to 300,200 and so stays within the 400 by 300 pages.
  const std::string line = "<Path Data=\"M 10,10 L 300,200\" Stroke=\"#FF000000\" StrokeThickness=\"2\"/>";
  // The names in the document part are relative to its folder: "Pages/1.fpage" there must match
  // the part "Documents/1/Pages/1.fpage".
  std::vector<std::uint8_t> bytes = tavro::fixtures::DwfxBuilder()
                                        .opc_skeleton()
                                        .fixed_page("Documents/1/Pages/1.fpage", 400, 300, line)
                                        .fixed_page("Documents/1/Pages/2.fpage", 400, 300, line)
                                        .fixed_document("Documents/1/FixedDocument.fdoc",
                                                        {{"Pages/1.fpage", "400", "300"}, {"Pages/2.fpage", "400", "300"}})
                                        .build();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open makes the write fail as well, so this one check covers both.
  return out ? 0 : 1;
}
