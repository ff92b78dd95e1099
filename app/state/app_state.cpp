#include "app/state/app_state.hpp"

#include <mutex>

#include "app/state/document_id.hpp"
#include "core/model/page_source.hpp"

namespace tavro::app {

AppState::AppState() : geometry_cache_(kGeometryCacheCapacity, kGeometryCacheBytes) {}

std::string AppState::add_document(Document document) {
  std::string id = new_uuid_v4();
  auto stored = std::make_shared<Document>(std::move(document));
  std::unique_lock documents_lock(documents_mutex_);
  documents_.insert_or_assign(id, std::move(stored));
  std::unique_lock versions_lock(versions_mutex_);
  versions_.insert_or_assign(id, 0);
  return id;
}

std::optional<DocumentSnapshot> AppState::get_document(const std::string& id) {
  auto found = read_content(id, std::nullopt);
  if (!found) return std::nullopt;
  return std::move(found->first);
}

std::optional<std::pair<DocumentSnapshot, std::uint64_t>> AppState::get_document_sheet(const std::string& id,
                                                                                      std::size_t index) {
  return read_content(id, index);
}

std::optional<std::pair<DocumentSnapshot, std::uint64_t>> AppState::read_content(const std::string& id,
                                                                                std::optional<std::size_t> index) {
  {
    auto found = get_document_with_version(id);
    if (!found || !has_unread_content(*found->first, index)) return found;
    // Built here, outside the locks; every copy of the sheet shares what is built.
    const auto& pages = found->first->pages;
    for (std::size_t i = index.value_or(0); i < (index ? *index + 1 : pages.size()); ++i)
      if (pages[i].source) pages[i].source->content();
  }
  std::unique_lock documents_lock(documents_mutex_);
  const auto it = documents_.find(id);
  // As in update_document_if: only the store and the probe hold it, so nobody reads it meanwhile.
  const std::shared_ptr<Document> probe = it->second;
  if (probe.use_count() != 2) it->second = std::make_shared<Document>(*probe);
  if (index) {
    fill_page(*it->second, *index);
  } else {
    fill_pages(*it->second);
  }
  std::shared_lock versions_lock(versions_mutex_);
  const auto version = versions_.find(id);
  return std::pair{DocumentSnapshot(it->second), version == versions_.end() ? 0 : version->second};
}

std::optional<DocumentSnapshot> AppState::get_document_outline(const std::string& id) const {
  std::shared_lock lock(documents_mutex_);
  const auto it = documents_.find(id);
  if (it == documents_.end()) return std::nullopt;
  return DocumentSnapshot(it->second);
}

std::optional<std::pair<DocumentSnapshot, std::uint64_t>> AppState::get_document_with_version(
    const std::string& id) const {
  std::shared_lock documents_lock(documents_mutex_);
  const auto it = documents_.find(id);
  if (it == documents_.end()) return std::nullopt;
  std::shared_lock versions_lock(versions_mutex_);
  const auto version = versions_.find(id);
  return std::pair{DocumentSnapshot(it->second), version == versions_.end() ? 0 : version->second};
}

bool AppState::update_document(const std::string& id, const std::function<void(Document&)>& change) {
  return update_document_if(id, [](const Document&) { return true; }, change) == UpdateOutcome::Updated;
}

AppState::UpdateOutcome AppState::update_document_if(const std::string& id,
                                                     const std::function<bool(const Document&)>& accept,
                                                     const std::function<void(Document&)>& change) {
  std::unique_lock documents_lock(documents_mutex_);
  const auto it = documents_.find(id);
  if (it == documents_.end()) return UpdateOutcome::NotFound;
  if (!accept(*it->second)) return UpdateOutcome::Refused;
  // References are only taken under this lock, so when the store and this probe are the only holders,
  // nobody else can read the document. use_count() is a relaxed read that may see a holder's release
  // without ordering its reads before our writes; dropping the probe afterwards is an acquire-release
  // step on the count that comes after that release, so those reads are over before we write.
  std::shared_ptr<Document> probe = it->second;
  const bool held_elsewhere = probe.use_count() != 2;
  probe.reset();
  if (held_elsewhere) it->second = std::make_shared<Document>(*it->second);
  change(*it->second);
  std::unique_lock versions_lock(versions_mutex_);
  ++versions_[id];
  return UpdateOutcome::Updated;
}

std::uint64_t AppState::document_version(const std::string& id) const {
  std::shared_lock lock(versions_mutex_);
  const auto it = versions_.find(id);
  return it == versions_.end() ? 0 : it->second;
}

void AppState::set_document_source(const std::string& id, DocumentSource source) {
  (*sources_.lock())[id] = std::move(source);
}

std::optional<DocumentSource> AppState::document_source(const std::string& id) const {
  auto sources = sources_.lock();
  const auto found = sources->find(id);
  if (found == sources->end()) return std::nullopt;
  return found->second;
}

}  // namespace tavro::app
