#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/command_answer.hpp"
#include "app/shell/core/permission_grant.hpp"
#include "app/shell/core/platform_services.hpp"

namespace tavro::shell {

// The back-end's dispatcher as the shell sees it: false for a name it does not know.
using CommandSink = std::function<bool(std::string_view name, std::string_view arguments_json, app::AnswerHandler done)>;

// One IPC call as it reached the shell. The window label is the shell's own knowledge of the calling
// web view, never something the page said.
struct IpcCall {
  std::string key;
  std::string window;
  std::string name;
  std::string arguments_json;
};

// A call refused before it runs, answered at once with an HTTP status: 403 for a wrong key or a name
// the window's grant does not allow, 404 for a name that nothing knows.
struct IpcRefusal {
  int status = 0;
  std::string text;
};

// Checks the invoke key, then sends "service|operation" names through the permission grant to the
// platform services and every other name to the back-end's dispatcher.
class IpcRouter {
 public:
  // Argument records beyond this are not a page's call (documents travel as paths).
  static constexpr std::size_t kMaxArgumentBytes = 64u << 20;

  IpcRouter(std::string invoke_key, const PermissionGrant& grant, PlatformServices& platform, CommandSink backend);

  // Answers through reply exactly once (possibly later, from another thread), unless the call is
  // refused, which is answered at once by the return value instead.
  std::optional<IpcRefusal> route(const IpcCall& call, app::AnswerHandler reply) const;

 private:
  std::string invoke_key_;
  const PermissionGrant& grant_;
  PlatformServices& platform_;
  CommandSink backend_;
};

}  // namespace tavro::shell
