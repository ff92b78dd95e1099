#pragma once

#include <string>
#include <string_view>

namespace tavro::shell {

// The scripts the shell runs in every page before the page's own (generated from app/shell/scripts).
namespace page_scripts {
extern const std::string_view kIpcBridge;
extern const std::string_view kDialogs;
extern const std::string_view kShellOpen;
extern const std::string_view kLinkOpener;
}  // namespace page_scripts

// The IPC bridge with its placeholders filled: the operating-system name, the invoke key, the window
// token (empty in the desktop shell, whose windows are known by their web view) and whether events are
// fetched by polling (the loopback host) instead of being pushed by the shell.
std::string fill_ipc_bridge(std::string_view os, std::string_view invoke_key, std::string_view window_token,
                            bool poll_events);

}  // namespace tavro::shell
