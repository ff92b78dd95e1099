#pragma once

#include <string_view>

namespace tavro::shell {

// True for the application's own page at the given origin ("app://localhost"): the origin's "/" or
// "/index.html", with any query or fragment. A window's main frame may show nothing else; about:blank,
// the IPC paths and the other assets would unload the application.
bool is_application_page(std::string_view origin, std::string_view uri);

}  // namespace tavro::shell
