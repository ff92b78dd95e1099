/*
 * Loads a drawing by one of two routes, chosen by the file's extension. A PDF is read fully into
 * memory and its bytes are given to read_pdf; any other file is left to open_regular_drawing,
 * which gets the path. Whatever fails on the way, the low-level error is wrapped into one text
 * that names the path.
 */
#include "app/files/load_drawing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "app/edit/sheet_limits.hpp"
#include "app/files/file_check.hpp"
#include "app/files/file_name.hpp"
#include "core/loader/open_drawing.hpp"
#include "core/support/argument_excerpt.hpp"
#include "pdf-reader/read_pdf.hpp"

namespace tavro::app {
namespace {

// The import takes the whole file in memory; a larger file is refused instead.
constexpr std::size_t kMaxPdfFileBytes = std::size_t{4} << 30;
constexpr std::size_t kReadChunkBytes = std::size_t{1} << 20;

std::string os_error_text(int error) { return std::error_code(error, std::system_category()).message(); }

// Reads until read reports the end, since st_size is only a hint: the file may grow or shrink
// meanwhile. Each way out closes fd.
Result<std::vector<std::uint8_t>, PdfReadError> read_whole_file(const std::string& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer; the entry is checked once it is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(PdfReadError::io(os_error_text(errno)));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(PdfReadError::io(kNotRegularFileText));
  }
  std::vector<std::uint8_t> bytes;
  // The extra chunk leaves room for the last read, the one that finds the end. For a 3 MiB file 4
  // MiB are reserved, so the fourth resize does not reallocate.
  bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), kMaxPdfFileBytes) + kReadChunkBytes);
  for (;;) {
    // Tested against the bytes really read, so a file that grows during the loop is stopped too.
    if (bytes.size() >= kMaxPdfFileBytes) {
      ::close(fd);
      return fail(PdfReadError::io(os_error_text(EFBIG)));
    }
    const std::size_t used = bytes.size();
    // read needs existing elements to write into; the vector is cut back to what arrived
    // afterwards.
    bytes.resize(used + kReadChunkBytes);
    const ssize_t got = ::read(fd, bytes.data() + used, kReadChunkBytes);
    // A signal interrupted the call before any data came: drop the empty chunk and try again.
    if (got < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    if (got < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return fail(PdfReadError::io(os_error_text(error)));
    }
    bytes.resize(used + static_cast<std::size_t>(got));
    // Only 0 means the end of the file; a read shorter than the chunk just goes round again.
    if (got == 0) break;
  }
  ::close(fd);
  return bytes;
}

std::string pdf_failure(const std::string& path, const PdfReadError& error) {
  return "Erro ao abrir PDF '" + argument_excerpt(path) + "': " + error.message();
}

}  // namespace

Result<Document, std::string> load_drawing_file(const std::string& path) {
  // Checked before the routes part, so a missing file gives the same text whatever its extension.
  if (auto missing = missing_file_text(path)) return fail(std::move(*missing));

  if (has_pdf_extension(path)) {
    auto bytes = read_whole_file(path);
    if (!bytes) return fail(pdf_failure(path, bytes.error()));
    auto document = read_pdf(*bytes, pdf_title(path));
    if (!document) return fail(pdf_failure(path, document.error()));
    // Done on this route only, after the import has named the sheets.
    shorten_long_sheet_names(*document);
    return std::move(document).value();
  }

  auto document = open_regular_drawing(path);
  if (!document) return fail("Erro ao abrir ficheiro '" + argument_excerpt(path) + "': " + document.error().message());
  return std::move(document).value();
}

}  // namespace tavro::app
