#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tavro::fuzz {

// Where the fuzzers keep their files: the memory file system when there is one, so that the file
// written every run never waits for a disk the machine shares (on a busy disk a run took several times
// its computing time), else the temporary folder.
std::filesystem::path scratch_root();

// Writes the bytes to this process's input file with the given extension ("dwf", "dwfx", ...),
// replacing what the last call wrote, and answers its path: the readers take files, as the
// application hands them.
std::filesystem::path write_scratch_file(const std::uint8_t* data, std::size_t size, std::string_view extension);

}  // namespace tavro::fuzz
