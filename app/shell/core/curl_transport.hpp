#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/core/http_client.hpp"

namespace tavro::shell {

// make_curl_transport's transport, inside the shell's network module (libcurl).
std::shared_ptr<HttpTransport> open_curl_transport(std::string ca_file, std::vector<std::string> connect_to);

// The network module's entry points. The module exports one C function, kHttpModuleEntry, that
// answers this table.
struct HttpModule {
  decltype(&open_curl_transport) open_transport;
};

inline constexpr const char* kHttpModuleFile = "libtavro_http.so";
inline constexpr const char* kHttpModuleEntry = "tavro_http_module";

}  // namespace tavro::shell
