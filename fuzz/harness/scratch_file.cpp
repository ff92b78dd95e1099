#include "fuzz/harness/scratch_file.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavro::fuzz {
namespace {

std::filesystem::path scratch_dir() {
  static const std::filesystem::path dir = [] {
    auto path = std::filesystem::temp_directory_path() / ("tavro-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_dir(), ignored);
    });
    return path;
  }();
  return dir;
}

}  // namespace

std::filesystem::path write_scratch_file(const std::uint8_t* data, std::size_t size, std::string_view extension) {
  const auto path = scratch_dir() / ("input." + std::string(extension));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror("tavro fuzz scratch file");
    std::abort();
  }
  return path;
}

}  // namespace tavro::fuzz
