/*
 * Decides whether a window may call an operation: its label must fit a pattern and the operation's
 * name must be in the set. The two are checked independently, so every covered window has the same
 * operations.
 */
#include "app/shell/core/permission_grant.hpp"

#include <utility>

namespace tavro::shell {

PermissionGrant::PermissionGrant(std::vector<std::string> window_patterns,
                                 std::set<std::string, std::less<>> operations)
    : window_patterns_(std::move(window_patterns)), operations_(std::move(operations)) {}

bool PermissionGrant::covers_window(std::string_view label) const {
  for (const std::string& pattern : window_patterns_) {
    if (!pattern.empty() && pattern.back() == '*') {
      // Without its star the pattern is a plain prefix: "viewer-*" covers "viewer-3" and "viewer-"
      // but not "viewer", and "*" alone would cover every label. A star elsewhere is an ordinary
      // character.
      std::string_view prefix(pattern.data(), pattern.size() - 1);
      if (label.substr(0, prefix.size()) == prefix) return true;
    } else if (label == pattern) {
      return true;
    }
  }
  return false;
}

bool PermissionGrant::allows(std::string_view label, std::string_view operation) const {
  return covers_window(label) && operations_.contains(operation);
}

PermissionGrant application_grant() {
  // Names are matched whole and by case. The router refuses a '|' name that is absent here with
  // 403, so a new platform operation needs its entry too.
  return PermissionGrant(
      {"main", "viewer-*"},
      {
          "app|name", "app|version", "app|shell_version", "app|identifier", "app|bundle_type",
          "app|supports_multiple_windows", "app|register_listener", "app|remove_listener",
          "event|emit", "event|listen",
          "dialog|open", "dialog|save",
          "http|fetch", "http|fetch_send", "http|fetch_read_body", "http|fetch_cancel",
          "http|fetch_cancel_body",
          "opener|open_path",
          "process|restart",
          "shell|open",
          "updater|check", "updater|download", "updater|install", "updater|download_and_install",
          "webview|create_webview", "webview|print",
          "window|create", "window|close",
      });
}

}  // namespace tavro::shell
