#pragma once

#include <map>
#include <mutex>
#include <string>

namespace tavro::app {

// The running exports that the front-end may stop, by the id it gave them.
class ExportControl {
 public:
  void start(const std::string& id);
  void finish(const std::string& id);
  // Asks the running export to stop after its current sheet; false when none runs under that id.
  bool cancel(const std::string& id);
  bool cancelled(const std::string& id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, bool> running_;  // id -> asked to stop
};

}  // namespace tavro::app
