#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "core/support/file_name.hpp"
#include "pdf-reader/pdf_import_module.hpp"
#include "pdf-reader/read_pdf.hpp"

namespace tavro {
namespace {

// The import takes the whole file in memory; a larger file is refused instead.
constexpr std::size_t kMaxPdfFileBytes = std::size_t{4} << 30;
constexpr std::size_t kReadChunkBytes = std::size_t{1} << 20;

std::string os_error_text(int error) { return std::error_code(error, std::system_category()).message(); }

Result<std::vector<std::uint8_t>, PdfReadError> read_whole_file(const std::string& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer; the entry is checked once it is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(PdfReadError::io(os_error_text(errno)));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(PdfReadError::io(kNotRegularFileText));
  }
  // Room for the size the entry has now and one byte more, where the read that meets its end lands;
  // a file that grows meanwhile gets chunks beyond that.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), kMaxPdfFileBytes) + 1);
  for (;;) {
    if (bytes.size() >= kMaxPdfFileBytes) {
      ::close(fd);
      return fail(PdfReadError::io(os_error_text(EFBIG)));
    }
    const std::size_t used = bytes.size();
    const std::size_t room = bytes.capacity() > used ? bytes.capacity() - used : kReadChunkBytes;
    bytes.resize(used + room);
    const ssize_t got = ::read(fd, bytes.data() + used, room);
    if (got < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return fail(PdfReadError::io(os_error_text(error)));
    }
    bytes.resize(used + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  ::close(fd);
  return bytes;
}

DrawingOpenError pdf_error(const PdfReadError& error) { return {DrawingOpenError::Reader::Pdf, error.message()}; }

}  // namespace

Result<Document, DrawingOpenError> open_pdf_file(const std::string& path, ContentReading reading) {
  auto bytes = read_whole_file(path);
  if (!bytes) return fail(pdf_error(bytes.error()));
  auto document = reading == ContentReading::AtOpen
                      ? read_pdf(*bytes, pdf_title(path))
                      : read_pdf_lazily(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes).value()),
                                        pdf_title(path));
  if (!document) return fail(pdf_error(document.error()));
  return std::move(document).value();
}

}  // namespace tavro
