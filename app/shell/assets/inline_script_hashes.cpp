/*
 * Scans a page for script elements and hashes the text between the tags of those without src.
 */
#include "app/shell/assets/inline_script_hashes.hpp"

#include <openssl/sha.h>

#include <cstdint>
#include <regex>

#include "core/support/base64.hpp"
#include "core/support/lower_case.hpp"

namespace tavro::shell {

std::string inline_script_hashes(const std::string& html) {
  // The whitespace before src keeps an attribute such as data-src from counting as src.
  static const std::regex kSource(R"(\ssrc\s*=)");
  // Tags are found in the lower-cased copy, but the content is cut from html at the same offsets,
  // because the digest must match the page's bytes as written.
  std::string folded = ascii_lower(html);
  std::string sources;
  std::size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    std::size_t tag_end = folded.find('>', at);
    if (tag_end == std::string::npos) break;
    std::size_t close = folded.find("</script", tag_end);
    if (close == std::string::npos) break;
    if (!std::regex_search(folded.substr(at, tag_end - at), kSource)) {
      std::string content = html.substr(tag_end + 1, close - tag_end - 1);
      std::uint8_t digest[SHA256_DIGEST_LENGTH];
      SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
      if (!sources.empty()) sources += ' ';
      sources += "'sha256-" + base64_encode(digest) + "'";
    }
    at = close;
  }
  return sources;
}

}  // namespace tavro::shell
