/*
 * Writes each input over one file per extension, in a folder named after the process id so that
 * fuzzers running side by side keep apart. The first write creates the folder through a
 * function-local static, whose destructor removes it.
 */
#include "fuzz/harness/scratch_file.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <string>

namespace tavro::fuzz {
namespace {

// This process's folder, removed with the input file when the process ends.
struct ScratchDir {
  std::filesystem::path path;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& scratch_dir() {
  static const ScratchDir dir{[] {
    auto path = scratch_root() / ("tavro-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }()};
  return dir.path;
}

}  // namespace

std::filesystem::path scratch_root() {
  const std::filesystem::path memory = "/dev/shm";
  // Creating a file in a folder takes both write and search permission.
  if (::access(memory.c_str(), W_OK | X_OK) == 0) return memory;
  return std::filesystem::temp_directory_path();
}

std::filesystem::path write_scratch_file(const std::uint8_t* data, std::size_t size, std::string_view extension) {
  const auto path = scratch_dir() / ("input." + std::string(extension));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // Closing is checked too, because buffered bytes may fail only when flushed. A size of 0 passes
  // and leaves an empty file.
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror("tavro fuzz scratch file");
    std::abort();
  }
  return path;
}

}  // namespace tavro::fuzz
