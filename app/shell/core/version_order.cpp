/*
 * Orders two version texts by reading each into a list of numbers and a pre-release suffix. The
 * numbers decide first, and the suffix counts only when they are equal. If either text cannot be
 * read there is no order at all, so callers must handle an absent answer.
 */
#include "app/shell/core/version_order.hpp"

#include <cstdint>
#include <vector>

namespace tavro::shell {

namespace {

// Versions with more parts than this are not versions.
constexpr std::size_t kMaxParts = 4;

struct Version {
  std::vector<std::uint64_t> parts;
  // A view into the caller's text, valid only as long as that text.
  std::string_view pre_release;
};

std::optional<Version> read_version(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  Version version;
  std::size_t dash = text.find_first_of("-+");
  if (dash != std::string_view::npos) {
    // "1.2.0-rc1+b5" gives "rc1"; whatever follows a '+' is dropped and never compared.
    if (text[dash] == '-') version.pre_release = text.substr(dash + 1, text.find('+', dash) - dash - 1);
    text = text.substr(0, dash);
  }
  while (true) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    // At most nine digits a part, so value cannot overflow.
    if (part.empty() || part.size() > 9 || version.parts.size() == kMaxParts) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    version.parts.push_back(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  while (version.parts.size() < 3) version.parts.push_back(0);
  return version;
}

}  // namespace

std::optional<int> compare_versions(std::string_view left, std::string_view right) {
  auto a = read_version(left);
  auto b = read_version(right);
  if (!a || !b) return std::nullopt;
  std::size_t count = std::max(a->parts.size(), b->parts.size());
  a->parts.resize(count, 0);
  b->parts.resize(count, 0);
  // Vectors compare number by number, so 1.10.2 is newer than 1.9.9.
  if (a->parts != b->parts) return a->parts < b->parts ? -1 : 1;
  if (a->pre_release == b->pre_release) return 0;
  if (a->pre_release.empty()) return 1;
  if (b->pre_release.empty()) return -1;
  return a->pre_release < b->pre_release ? -1 : 1;
}

}  // namespace tavro::shell
