/*
 * Collects entries in memory and, on finishing, plays them in order into a ZipStreamWriter that
 * lays out the archive. Deflated data is compressed when added, while a copied entry is just a
 * pointer and an index until then. Both finishing calls go through write_into and afterwards empty
 * the writer whether that worked or not, so a second attempt needs the entries added again.
 */
#include "core/zip/zip_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/support/replace_file.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro {

// Refuses only a repeated name; length and UTF-8 are checked by ZipStreamWriter, so a bad name
// shows up as an error on finishing.
Result<Unit, CoreError> ZipWriter::add_entry(std::string_view name, Entry entry) {
  if (names_.contains(name)) return fail(CoreError::zip("entrada repetida no arquivo: " + std::string(name)));
  entry.name = name;
  names_.emplace(name);
  entries_.push_back(std::move(entry));
  return Unit{};
}

Result<Unit, CoreError> ZipWriter::add_stored(std::string_view name, std::span<const std::uint8_t> data) {
  Entry entry;
  entry.data.data.assign(data.begin(), data.end());
  return add_entry(name, std::move(entry));
}

Result<Unit, CoreError> ZipWriter::add_deflated(std::string_view name, std::span<const std::uint8_t> data,
                                                int level) {
  auto entry = deflated_entry(data, level);
  if (!entry) return fail(std::move(entry).error());
  return add_compressed(name, std::move(entry).value());
}

Result<Unit, CoreError> ZipWriter::add_compressed(std::string_view name, ZipCompressedEntry data) {
  if (data.method == 0) return fail(CoreError::zip("entrada sem compressão dada como comprimida: " + std::string(name)));
  Entry entry;
  entry.kind = Entry::Kind::Compressed;
  entry.data = std::move(data);
  return add_entry(name, std::move(entry));
}

Result<Unit, CoreError> ZipWriter::copy_entry(ZipArchive& source, std::size_t index, int level) {
  if (index >= source.size()) return fail(CoreError::zip("entrada inexistente: " + std::to_string(index)));
  Entry entry;
  entry.kind = Entry::Kind::Copied;
  entry.source = &source;
  entry.index = index;
  entry.level = level;
  return add_entry(source.name(index), std::move(entry));
}

// Stops at the first entry that fails, before any central directory is written.
Result<Unit, CoreError> ZipWriter::write_into(ZipOutput& output) {
  ZipStreamWriter writer(output, entry_time_);
  for (const Entry& entry : entries_) {
    Result<Unit, CoreError> added = Unit{};
    switch (entry.kind) {
      case Entry::Kind::Stored: added = writer.add_stored(entry.name, entry.data.data); break;
      case Entry::Kind::Compressed: added = writer.add_compressed(entry.name, entry.data); break;
      case Entry::Kind::Copied: added = writer.copy_entry(*entry.source, entry.index, entry.level); break;
    }
    if (!added) return added;
  }
  return writer.finish();
}

Result<std::vector<std::uint8_t>, CoreError> ZipWriter::finish() {
  names_.clear();
  ZipBytesOutput output;
  auto written = write_into(output);
  // Only after write_into, which reads from these entries.
  entries_.clear();
  if (!written) return fail(std::move(written).error());
  return std::move(output.bytes());
}

Result<Unit, CoreError> ZipWriter::finish_to_file(const std::filesystem::path& path) {
  names_.clear();
  if (entries_.empty()) return fail(CoreError::zip("arquivo sem entradas"));
  // The callback can return only text, so the full error is kept here to carry its Io or Zip kind
  // past replace_file_by.
  std::optional<CoreError> failure;
  const auto replaced = replace_file_by(path, [&](const std::filesystem::path& temporary) -> Result<Unit, std::string> {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
      failure = CoreError::io(std::strerror(errno));
    } else {
      ZipFileOutput output(file);
      if (auto written = write_into(output); !written) failure = std::move(written).error();
      // Closed even after a failure, and before the callback returns, so that no bytes are still
      // buffered when the file takes its place. Closing can itself fail to write them, which
      // counts unless an earlier error is kept.
      if (std::fclose(file) != 0 && !failure) failure = CoreError::io(std::strerror(errno));
    }
    if (failure) return fail(failure->message());
    return Unit{};
  });
  entries_.clear();
  if (failure) return fail(std::move(*failure));
  // No failure was kept, so the replacing itself went wrong.
  if (!replaced) return fail(CoreError::io(replaced.error()));
  return Unit{};
}

}  // namespace tavro
