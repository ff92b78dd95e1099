/*
 * Decides which addresses and files a page may have opened outside the shell, and trims mailto
 * addresses before they are handed on.
 */
#include "app/shell/core/shell_open_rule.hpp"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "app/files/print_file_names.hpp"
#include "app/shell/core/url_parts.hpp"
#include "core/support/lower_case.hpp"

namespace tavro::shell {

bool shell_open_allowed(std::string_view address) {
  // The closing .+ needs one more character after the word: "tel:1" fails and "tel:12" passes.
  static const std::regex kPattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  std::string text(address);
  if (!std::regex_search(text, kPattern)) return false;
  auto url = parse_url(text);
  if (!url) return false;
  if (url->scheme == "http" || url->scheme == "https") return !url->host.empty();
  return url->scheme == "mailto" || url->scheme == "tel";
}

std::string address_to_open(std::string_view address) {
  std::string text(address);
  if (!text.starts_with("mailto:")) return text;
  const std::size_t question = text.find('?');
  if (question == std::string::npos) return text;
  std::string kept = text.substr(0, question);
  // The query ends before a '#', so a fragment is dropped.
  const std::string query = text.substr(question + 1, text.find('#', question) - question - 1);
  // The first kept parameter gets '?', later ones '&': "mailto:a?attach=x&cc=b&body=c" becomes
  // "mailto:a?cc=b&body=c".
  char separator = '?';
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    const std::string name = ascii_lower(pair.substr(0, pair.find('=')));
    if (name == "subject" || name == "body" || name == "cc" || name == "bcc") {
      kept += separator + pair;
      separator = '&';
    }
    at = end + 1;
  }
  return kept;
}

bool open_path_allowed(const std::string& path, const std::string& print_folder) {
  std::error_code error;
  // canonical() resolves links and fails on a missing file, so the folder comparison sees the real
  // place and a link leading elsewhere is refused.
  const std::filesystem::path file = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(file, error)) return false;
  const std::filesystem::path folder = std::filesystem::canonical(print_folder, error);
  if (error || file.parent_path() != folder) return false;
  return app::is_print_file_name(file.filename().string());
}

}  // namespace tavro::shell
