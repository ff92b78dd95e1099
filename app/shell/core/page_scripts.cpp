/*
 * Fills a copy of the bridge script's template with the values of one page. Texts pass through the
 * JSON writer, which quotes and escapes them, so they land in the script as string literals.
 */
#include "app/shell/core/page_scripts.hpp"

#include "core/support/json.hpp"

namespace tavro::shell {

namespace {

// Replaces the first occurrence only; without one the text stays as it is.
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string fill_ipc_bridge(std::string_view os, std::string_view invoke_key, std::string_view window_token,
                            bool poll_events) {
  std::string script(page_scripts::kIpcBridge);
  replace_once(script, "__TAVRO_OS__", dump_json(Json(std::string(os))));
  replace_once(script, "__TAVRO_KEY__", dump_json(Json(std::string(invoke_key))));
  replace_once(script, "__TAVRO_WINDOW_TOKEN__", dump_json(Json(std::string(window_token))));
  // Written bare, so that the script gets a boolean and not a string.
  replace_once(script, "__TAVRO_POLL_EVENTS__", poll_events ? "true" : "false");
  return script;
}

}  // namespace tavro::shell
