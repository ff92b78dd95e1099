#include "sign/opc/embed_signature.hpp"

#include <zip.h>

#include <ctime>
#include <list>
#include <vector>

#include "core/support/byte_view.hpp"
#include "core/support/utf.hpp"
#include "sign/opc/content_types.hpp"
#include "sign/opc/opc_names.hpp"
#include "sign/opc/package_archive.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/opc/signature_parts.hpp"

namespace tavro::sign {
namespace {

constexpr int kDeflateLevel = 6;
// Entries whose method libzip cannot decode are copied whole; no part of a drawing is larger.
constexpr std::uint64_t kMaxWholeEntryBytes = 512ull << 20;

struct DosTime {
  zip_uint16_t time = 0;
  zip_uint16_t date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01 00:00:00
};

// The current UTC time as a zip entry holds it; outside 1980 to 2107 the earliest time.
DosTime current_dos_time() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const int year = utc.tm_year + 1900;
  if (year < 1980 || year > 2107) return {};
  return {static_cast<zip_uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2)),
          static_cast<zip_uint16_t>(((year - 1980) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday)};
}

// A new archive written by libzip, which builds it in a temporary file beside the output and renames it
// into place on close; discarding it leaves the output untouched.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(zip_t* archive) : archive_(archive), time_(current_dos_time()) {}
  ~ArchiveWriter() {
    if (archive_) zip_discard(archive_);
  }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  zip_t* handle() const { return archive_; }

  // The bytes are kept until the archive is closed.
  Result<Unit, SignError> add_bytes(const std::string& name, std::vector<std::uint8_t> bytes, bool compress) {
    held_.push_back(std::move(bytes));
    const std::vector<std::uint8_t>& data = held_.back();
    return add(name, zip_source_buffer(archive_, data.data(), data.size(), 0), compress);
  }
  Result<Unit, SignError> add_text(const std::string& name, std::string_view text, bool compress) {
    const auto bytes = bytes_of(text);
    return add_bytes(name, {bytes.begin(), bytes.end()}, compress);
  }

  Result<Unit, SignError> add(const std::string& name, zip_source_t* source, bool compress) {
    if (!source) return fail(SignError::zip(zip_strerror(archive_)));
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return fail(SignError::zip(name + ": " + zip_strerror(archive_)));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive_, at, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 compress ? kDeflateLevel : 0) != 0 ||
        zip_file_set_dostime(archive_, at, time_.time, time_.date, 0) != 0)
      return fail(SignError::zip(name + ": " + zip_strerror(archive_)));
    return Unit{};
  }

  Result<Unit, SignError> close() {
    if (zip_close(archive_) != 0) {
      zip_error_t* error = zip_get_error(archive_);
      const bool io = zip_error_code_zip(error) == ZIP_ER_WRITE || zip_error_code_zip(error) == ZIP_ER_TMPOPEN ||
                      zip_error_code_zip(error) == ZIP_ER_RENAME || zip_error_code_zip(error) == ZIP_ER_CLOSE;
      std::string text = zip_error_strerror(error);
      return fail(io ? SignError::io(std::move(text)) : SignError::zip(std::move(text)));
    }
    archive_ = nullptr;
    return Unit{};
  }

 private:
  zip_t* archive_;
  DosTime time_;
  std::list<std::vector<std::uint8_t>> held_;
};

Result<std::string, SignError> read_text(PackageArchive& archive, std::string_view name) {
  const auto index = archive.find(name);
  if (!index) return fail(SignError::opc_embed("Não encontrado: " + std::string(name)));
  auto bytes = archive.read(*index, kMaxPackageXmlBytes);
  if (!bytes) return fail(SignError::opc_embed("Não encontrado: " + std::string(name)));
  std::string text = text_of(*bytes);
  if (!is_valid_utf8(text)) return fail(SignError::opc_embed(std::string(name) + ": texto UTF-8 inválido"));
  return text;
}

Result<Unit, SignError> copy_entry(PackageArchive& source, std::size_t index, ArchiveWriter& writer) {
  const std::string& name = source.name(index);
  if (source.library_decodes(index))
    return writer.add(name, zip_source_zip(writer.handle(), source.handle(), index, 0, 0, -1), true);
  auto bytes = source.read(index, kMaxWholeEntryBytes);
  if (!bytes) return fail(std::move(bytes).error());
  return writer.add_bytes(name, std::move(bytes).value(), true);
}

}  // namespace

Result<Unit, SignError> embed_opc_signature(const std::filesystem::path& source_path,
                                            const std::filesystem::path& output,
                                            const std::string& signature_xml,
                                            std::span<const std::uint8_t> certificate_der) {
  auto source = PackageArchive::open(source_path);
  if (!source) return fail(std::move(source).error());

  const SignatureParts parts = make_signature_parts(certificate_der);
  auto rels = read_text(*source, kPackageRelationshipsPart);
  if (!rels) return fail(std::move(rels).error());
  auto types_text = read_text(*source, kContentTypesPart);
  if (!types_text) return fail(std::move(types_text).error());
  const auto types = ContentTypes::parse(*types_text);
  if (!types) return fail(SignError::opc_embed("tipos de conteúdo inválidos: " + std::string(kContentTypesPart)));
  const std::string new_rels = add_origin_relationship(std::move(rels).value(), parts.origin_relationship);
  const std::string new_types = add_signature_content_types(std::move(types_text).value(), *types);

  int code = 0;
  zip_t* created = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!created) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(SignError::io(std::move(text)));
  }
  ArchiveWriter writer(created);
  for (std::size_t i = 0; i < source->size(); ++i) {
    const std::string& name = source->name(i);
    Result<Unit, SignError> added = Unit{};
    if (name == kPackageRelationshipsPart)
      added = writer.add_text(name, new_rels, true);
    else if (name == kContentTypesPart)
      added = writer.add_text(name, new_types, true);
    else
      added = copy_entry(*source, i, writer);
    if (!added) return added;
  }
  struct NewPart {
    const std::string& name;
    std::string_view text;
    bool compress;
  };
  const std::string origin(kOriginPart);
  const std::string certificate = text_of(certificate_der);
  const NewPart new_parts[] = {{origin, "", false},
                               {parts.origin_rels_part, parts.origin_rels_text, true},
                               {parts.signature_part, signature_xml, true},
                               {parts.signature_rels_part, parts.signature_rels_text, true},
                               {parts.certificate_part, certificate, false}};
  for (const NewPart& part : new_parts)
    if (auto added = writer.add_text(part.name, part.text, part.compress); !added) return added;
  return writer.close();
}

}  // namespace tavro::sign
