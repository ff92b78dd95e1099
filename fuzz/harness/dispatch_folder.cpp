/*
 * Keeps a folder of three small drawings for this process and puts it back to that state on
 * demand. The drawings are generated once, in the constructor, and held in memory, so a reset just
 * deletes the tree and writes the same bytes again. Names given by callers become paths through
 * inside(), which drops unwanted characters instead of refusing the name.
 */
#include "fuzz/harness/dispatch_folder.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "tools/fixtures/layered_dwfx.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/signable_dwfx.hpp"

namespace tavro::fuzz {
namespace {

// Longer names add nothing a command would treat differently.
constexpr std::size_t kMaxNameLength = 40;

bool plain_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

DispatchFolder::DispatchFolder()
    : path_(std::filesystem::temp_directory_path() / ("tavro-fuzz-dispatch-" + std::to_string(::getpid()))) {
  drawings_ = {{"layers.dwfx", fixtures::layered_dwfx_package()},
               {"signable.dwfx", fixtures::signable_dwfx_package()},
               {"sheets.pdf", fixtures::pdf_sheet_set(2)}};
  // Needs drawings_ filled, and must come before TMPDIR is set so that the variable names a folder
  // that exists.
  reset();
  ::setenv("TMPDIR", path_.c_str(), 1);
}

DispatchFolder::~DispatchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path DispatchFolder::inside(std::string_view name) const {
  std::string plain;
  for (const char c : name) {
    if (plain.size() == kMaxNameLength) break;
    // A dot is dropped only while nothing is kept yet: "../a b.pdf" becomes "ab.pdf".
    if (plain_name_char(c) && !(plain.empty() && c == '.')) plain.push_back(c);
  }
  return plain.empty() ? path_ : path_ / plain;
}

void DispatchFolder::reset() const {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  std::filesystem::create_directories(path_);
  for (const auto& [name, bytes] : drawings_) {
    std::ofstream(path_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace tavro::fuzz
