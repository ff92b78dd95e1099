#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/files/file_identity.hpp"
#include "app/state/cmd_session.hpp"
#include "app/state/export_control.hpp"
#include "app/state/geometry_cache.hpp"
#include "app/state/guarded.hpp"
#include "app/state/loaded_files.hpp"
#include "app/state/sign_settings.hpp"
#include "core/model/document.hpp"

namespace tavro::app {

struct DocumentSource {
  std::string path;
  FileIdentity identity;
};

// A stored document as readers hold it: immutable, shared, alive for as long as someone keeps it.
using DocumentSnapshot = std::shared_ptr<const Document>;

// The application state shared by every command: open documents with their versions, the cache of
// encoded page geometry, the documents recently read files gave and the pending mobile-key signatures. Documents are never removed.
//
// Lock order: documents before versions; the cache and session mutexes are never taken while a document
// lock is held. Every lock is held for one short operation only.
class AppState {
 public:
  // Entries of the encoded-geometry cache: enough to page back and forth over a few sheets.
  static constexpr std::size_t kGeometryCacheCapacity = 6;
  // Their bytes in all: a few of the largest sheets a document may hold.
  static constexpr std::size_t kGeometryCacheBytes = std::size_t{192} << 20;
  // Files whose documents a new open of the unchanged file shares.
  static constexpr std::size_t kLoadedFilesCapacity = 16;

  AppState();

  // Stores the document under a new id with version 0.
  std::string add_document(Document document);
  // The stored snapshot with the content of every sheet read; later updates never change it.
  std::optional<DocumentSnapshot> get_document(const std::string& id);
  // The stored snapshot as it is: sheets whose content is still unread hold their names and sizes only.
  std::optional<DocumentSnapshot> get_document_outline(const std::string& id) const;
  // The snapshot with the content of the sheet at index read (when there is such a sheet), together
  // with the version that belongs to it.
  std::optional<std::pair<DocumentSnapshot, std::uint64_t>> get_document_sheet(const std::string& id,
                                                                              std::size_t index);
  // The snapshot as it is, together with the version that belongs to it (both read under the
  // documents lock).
  std::optional<std::pair<DocumentSnapshot, std::uint64_t>> get_document_with_version(
      const std::string& id) const;
  // Applies change to an exclusively held copy that replaces the snapshot, then raises the version by
  // one, also when change did nothing. False (nothing touched) when the id is not stored.
  bool update_document(const std::string& id, const std::function<void(Document&)>& change);
  enum class UpdateOutcome { NotFound, Refused, Updated };
  // Like update_document, but when accept refuses the stored document nothing is copied or counted.
  UpdateOutcome update_document_if(const std::string& id, const std::function<bool(const Document&)>& accept,
                                   const std::function<void(Document&)>& change);
  // 0 for an id that has no entry.
  std::uint64_t document_version(const std::string& id) const;

  // The file a document was read from, as it was while it was read; absent for documents that were
  // not read from one file, or whose file changed while it was read.
  void set_document_source(const std::string& id, DocumentSource source);
  std::optional<DocumentSource> document_source(const std::string& id) const;

  Guarded<GeometryCache>& geometry_cache() { return geometry_cache_; }
  Guarded<LoadedFiles>& loaded_files() { return loaded_files_; }
  Guarded<CmdSessionMap>& cmd_sessions() { return cmd_sessions_; }
  Guarded<SignSettings>& sign_settings() { return sign_settings_; }
  ExportControl& exports() { return exports_; }

 private:
  // Reads the unread content of the sheet at index, or of every sheet, into the stored document. The
  // content is built outside the locks; the stored document keeps it under the same version, since
  // the drawing did not change.
  std::optional<std::pair<DocumentSnapshot, std::uint64_t>> read_content(const std::string& id,
                                                                        std::optional<std::size_t> index);

  mutable std::shared_mutex documents_mutex_;
  std::unordered_map<std::string, std::shared_ptr<Document>> documents_;
  mutable std::shared_mutex versions_mutex_;
  std::unordered_map<std::string, std::uint64_t> versions_;
  mutable Guarded<std::unordered_map<std::string, DocumentSource>> sources_;
  Guarded<GeometryCache> geometry_cache_;
  Guarded<LoadedFiles> loaded_files_{kLoadedFilesCapacity};
  Guarded<CmdSessionMap> cmd_sessions_;
  Guarded<SignSettings> sign_settings_{SignSettings::from_environment()};
  ExportControl exports_;
};

}  // namespace tavro::app
