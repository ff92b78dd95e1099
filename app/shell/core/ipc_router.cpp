/*
 * Takes a page's call through the key check, the size limit and the JSON check, then hands it to
 * the platform services or to the back-end, depending on whether its name contains '|'. Malformed
 * arguments are answered through reply, while a wrong key, a missing grant or an unknown name
 * comes back as a refusal.
 */
#include "app/shell/core/ipc_router.hpp"

#include "app/shell/core/invoke_key.hpp"
#include "core/support/secret_wipe.hpp"
#include "core/support/json.hpp"

namespace tavro::shell {

using app::CommandAnswer;

// The grant and the platform services are held by reference and must outlive the router.
IpcRouter::IpcRouter(std::string invoke_key, const PermissionGrant& grant, PlatformServices& platform,
                     CommandSink backend)
    : invoke_key_(std::move(invoke_key)), grant_(grant), platform_(platform), backend_(std::move(backend)) {}

std::optional<IpcRefusal> IpcRouter::route(const IpcCall& call, app::AnswerHandler reply) const {
  if (!invoke_key_matches(invoke_key_, call.key)) return IpcRefusal{403, "invoke key missing or wrong"};
  if (call.arguments_json.size() > kMaxArgumentBytes) {
    reply(CommandAnswer::of_error("command arguments are too large"));
    return std::nullopt;
  }
  // An empty record stands for {}, so a call without arguments passes the object check.
  std::string_view arguments = call.arguments_json.empty() ? std::string_view("{}") : call.arguments_json;
  auto parsed = parse_json_strict(arguments);
  if (!parsed || !parsed->is_object()) {
    reply(CommandAnswer::of_error("command arguments must be a JSON object"));
    return std::nullopt;
  }

  if (call.name.find('|') != std::string::npos) {
    // The grant comes before the lookup: an ungranted name gets 403 whether or not the platform
    // knows it.
    if (!grant_.allows(call.window, call.name)) return IpcRefusal{403, call.name + " not allowed for window " + call.window};
    if (!platform_.call(PlatformCall{call.window, call.name, std::move(*parsed)}, reply))
      return IpcRefusal{404, "unknown platform operation: " + call.name};
    return std::nullopt;
  }
  wipe_texts(*parsed);  // only its shape was needed; the back-end reads the text itself
  // arguments still views call.arguments_json or the literal, not the wiped tree, so it is valid
  // only while the caller keeps call alive.
  if (!backend_(call.name, arguments, reply)) return IpcRefusal{404, "unknown command: " + call.name};
  return std::nullopt;
}

}  // namespace tavro::shell
