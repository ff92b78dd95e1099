#pragma once

#include <string>
#include <string_view>

namespace tavro::shell {

// Whether the shell-open service may hand an address to the system: it must match
// "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+" and parse as a URL of that scheme (a web address with a
// host).
bool shell_open_allowed(std::string_view address);

// The address handed to the system for an allowed one: a mailto address keeps only its subject, body,
// cc and bcc parameters (others, such as attach, make some mail clients attach local files).
std::string address_to_open(std::string_view address);

// Whether opener|open_path may hand a file to its default application: only the print files the
// back-end writes (named as app/files/print_file_names.hpp says) directly in print_folder, as regular
// files, links resolved.
bool open_path_allowed(const std::string& path, const std::string& print_folder);

}  // namespace tavro::shell
