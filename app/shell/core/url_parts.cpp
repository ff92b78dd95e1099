/*
 * Wraps GLib's C URI calls so that callers see only owned C++ values. Each function copies its
 * view into a std::string first, because GLib needs a terminating NUL, and frees what GLib
 * allocated before it returns.
 */
#include "app/shell/core/url_parts.hpp"

#include <glib.h>

#include "core/support/lower_case.hpp"

namespace tavro::shell {

namespace {

// GLib gives null for a part the URL lacks; that becomes an empty string.
std::string lower(const char* text) { return ascii_lower(text ? text : ""); }

}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
  // The cast keeps bytes from 0x80 up out of this test, since a signed char would make them
  // negative and so below 0x20.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  std::string owned(text);
  GError* error = nullptr;
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  UrlParts parts;
  parts.scheme = lower(g_uri_get_scheme(uri));
  parts.host = lower(g_uri_get_host(uri));
  parts.has_userinfo = g_uri_get_userinfo(uri) != nullptr;
  parts.port = g_uri_get_port(uri);
  parts.path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  // An absent query and an empty one both end up as "".
  parts.query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
  g_uri_unref(uri);
  return parts;
}

std::string percent_decoded(std::string_view text) {
  std::string owned(text);
  char* decoded = g_uri_unescape_string(owned.c_str(), nullptr);
  std::string out = decoded ? decoded : "";
  g_free(decoded);
  return out;
}

std::optional<std::string> resolve_url(std::string_view base, std::string_view reference) {
  std::string base_text(base), reference_text(reference);
  GError* error = nullptr;
  char* resolved = g_uri_resolve_relative(base_text.c_str(), reference_text.c_str(), G_URI_FLAGS_NONE,
                                          &error);
  if (!resolved) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::string out = resolved;
  g_free(resolved);
  return out;
}

}  // namespace tavro::shell
