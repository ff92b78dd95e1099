#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "core/support/result.hpp"

namespace tavro::app {

// Print files older than this are removed at the next print: the system's viewer has long read them.
inline constexpr std::chrono::hours kPrintFileAge{24};

// The folder of this user's print files, "tavro2d-print-<uid>" in the system's temporary folder:
// made with mode 0700 when missing; refused when it is a link, not a folder, or not this user's alone.
Result<std::filesystem::path, std::string> print_folder(const std::filesystem::path& temporary_folder);

// Removes this user's print files older than kPrintFileAge, so that they do not wait for the next
// print; a print folder that is missing or not this user's alone is left untouched.
void remove_old_print_files_at_start(const std::filesystem::path& temporary_folder,
                                     std::chrono::system_clock::time_point now);

// The same in the system's temporary folder, now.
void remove_old_print_files_at_start();

// What fills a print file, written to the file open for writing and seeking; it fails with its own
// text, and a failure to write stays on the file (ferror).
using PrintFileContent = std::function<Result<Unit, std::string>(std::FILE*)>;

// Writes a new file "tavro_print_<ms>.pdf" of the folder ("tavro_print_<ms>_<n>.pdf" when that name
// is taken), created exclusively with mode 0600, through content, after removing the print files of
// the folder older than kPrintFileAge; when content or the writing fails the file is removed. Answers
// the file's path, or content's text or the system's error text.
Result<std::filesystem::path, std::string> write_print_file(const std::filesystem::path& folder,
                                                            std::chrono::system_clock::time_point now,
                                                            const PrintFileContent& content);

}  // namespace tavro::app
