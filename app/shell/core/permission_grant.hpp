#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::shell {

// Which windows may call which platform-service operations ("service|operation" names). Window
// patterns are exact labels or a prefix followed by "*".
class PermissionGrant {
 public:
  PermissionGrant(std::vector<std::string> window_patterns, std::set<std::string, std::less<>> operations);

  bool covers_window(std::string_view label) const;
  bool allows(std::string_view label, std::string_view operation) const;
  const std::set<std::string, std::less<>>& operations() const { return operations_; }

 private:
  std::vector<std::string> window_patterns_;
  std::set<std::string, std::less<>> operations_;
};

// The application's one capability: windows "main" and "viewer-*", the 28 granted operations.
PermissionGrant application_grant();

}  // namespace tavro::shell
