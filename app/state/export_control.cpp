/*
 * Keeps one stop flag per running export under a mutex: start clears it, cancel raises it, the
 * export's side polls cancelled, and finish drops the entry, after which the id reads as not
 * cancelled.
 */
#include "app/state/export_control.hpp"

namespace tavro::app {

void ExportControl::start(const std::string& id) {
  std::lock_guard lock(mutex_);
  running_[id] = false;
}

void ExportControl::finish(const std::string& id) {
  std::lock_guard lock(mutex_);
  running_.erase(id);
}

bool ExportControl::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto found = running_.find(id);
  if (found == running_.end()) return false;
  found->second = true;
  return true;
}

bool ExportControl::cancelled(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = running_.find(id);
  return found != running_.end() && found->second;
}

}  // namespace tavro::app
