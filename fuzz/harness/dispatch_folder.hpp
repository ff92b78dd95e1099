#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::fuzz {

// The folder the command target works in: made at first use with a few small drawings from the fixture
// generators, and the process's temporary folder (TMPDIR) from then on, so print files land in it too.
// Removed with the process.
class DispatchFolder {
 public:
  DispatchFolder();
  ~DispatchFolder();
  DispatchFolder(const DispatchFolder&) = delete;
  DispatchFolder& operator=(const DispatchFolder&) = delete;

  // The folder's entry of that name, kept to a plain name of letters, digits, '.', '_' and '-' (no
  // leading dot); the folder itself when nothing is left.
  std::filesystem::path inside(std::string_view name) const;
  // Makes the folder again as it started, whatever the calls wrote in it.
  void reset() const;

 private:
  std::filesystem::path path_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> drawings_;
};

}  // namespace tavro::fuzz
