#include "core/loader/open_drawing.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "core/dwf/package.hpp"
#include "core/dwfx/package_reader.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"

namespace tavro {
namespace {

// The DWFx reader reads the file through a buffer of this size.
constexpr std::size_t kReadBuffer = 8192;

// The lower-cased text after the last '.' of the file name; nothing for a name without one, a name
// whose only '.' comes first, a path without a file name, or an extension that is not UTF-8.
std::optional<std::string> extension_of(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return unicode_lower(extension);
}

// The file opened for the DWFx reader, or the system's error text.
class BufferedFile {
 public:
  explicit BufferedFile(const std::filesystem::path& path) {
    in_.rdbuf()->pubsetbuf(buffer_, sizeof buffer_);
    errno = 0;
    in_.open(path, std::ios::binary);
    if (!in_.is_open()) error_ = std::strerror(errno != 0 ? errno : EIO);
  }
  bool is_open() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::istream& stream() { return in_; }

 private:
  char buffer_[kReadBuffer];
  std::ifstream in_;
  std::string error_;
};

// The file's stream, kept alive by whoever holds it (the sheets of a package read on first use).
std::shared_ptr<std::istream> shared_stream(std::shared_ptr<BufferedFile> file) {
  std::istream& stream = file->stream();
  return std::shared_ptr<std::istream>(std::move(file), &stream);
}

}  // namespace

Result<Document, CoreError> open_drawing(const std::filesystem::path& path, const ReadLimits& limits,
                                         ContentReading reading) {
  const auto extension = extension_of(path);
  if (extension == "dwf") return dwf::read_dwf(path, limits, reading);
  if (extension == "dwfx") {
    auto file = std::make_shared<BufferedFile>(path);
    if (!file->is_open()) return fail(CoreError::io(file->error()));
    return dwfx::read_dwfx(shared_stream(std::move(file)), limits, reading);
  }
  {
    auto file = std::make_shared<BufferedFile>(path);
    if (file->is_open()) {
      if (auto document = dwfx::read_dwfx(shared_stream(std::move(file)), limits, reading)) return document;
    }
  }
  return dwf::read_dwf(path, limits, reading);
}

}  // namespace tavro
