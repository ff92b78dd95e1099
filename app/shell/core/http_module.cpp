/*
 * Exports, under an unmangled C name, a constant table through which the curl transport is opened.
 */
#include "app/shell/core/curl_transport.hpp"

extern "C" __attribute__((visibility("default"))) const tavro::shell::HttpModule* tavro_http_module() {
  static constexpr tavro::shell::HttpModule table{&tavro::shell::open_curl_transport};
  return &table;
}
