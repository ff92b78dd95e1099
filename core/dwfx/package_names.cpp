/*
 * Works on part names purely as strings, with '/' as the separator, and never checks whether a
 * part exists. Some functions split a name or derive a page key from it, others turn a reference
 * into one or several full names to look up. Where nothing fits, the result is empty.
 */
#include "core/dwfx/package_names.hpp"

#include <algorithm>

namespace tavro::dwfx {

// "a/b/c.xml" gives "a/b"; a name without '/' gives an empty folder.
std::string_view folder_of(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

std::string_view file_name_of(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view parent_folder_name_of(std::string_view name) { return file_name_of(folder_of(name)); }

// Removes the "../" without going up a folder: "../../a/b" and "a/../b" both give "a/b". Use
// resolve_part_reference where the steps must count.
std::string strip_parent_refs(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    if (path.substr(i, 3) == "../") {
      i += 3;
      continue;
    }
    out += path[i++];
  }
  return out;
}

// "x/sections/s1/d.xml" gives "s1" and "Documents/1/Pages/3.fpage" gives "page-3". A "sections/"
// with no further '/' behind it falls through to the page test.
std::string page_part_key(std::string_view path) {
  constexpr std::string_view kSections = "sections/";
  const auto at = path.find(kSections);
  if (at != std::string_view::npos) {
    const auto begin = at + kSections.size();
    const auto end = path.find('/', begin);
    if (end != std::string_view::npos) return std::string(path.substr(begin, end - begin));
  }
  const std::string_view file = file_name_of(path);
  const std::string_view folder = folder_of(path);
  if (file.ends_with(".fpage") && (folder == "Pages" || folder.ends_with("/Pages")))
    return "page-" + std::string(file.substr(0, file.size() - 6));
  return {};
}

// The order is root, folder, parent folder: "/r.png" with "a/b" gives "r.png", "a/b/r.png" and
// "a/r.png".
std::vector<std::string> resource_candidates(std::string_view reference, std::string_view folder) {
  const auto first = reference.find_first_not_of('/');
  const std::string r(first == std::string_view::npos ? std::string_view() : reference.substr(first));
  std::vector<std::string> out{r, std::string(folder) + "/" + r};
  const auto slash = folder.rfind('/');
  if (slash != std::string_view::npos) out.push_back(std::string(folder.substr(0, slash)) + "/" + r);
  return out;
}

// Resolves "." and ".." segment by segment: "../img/a.png" in "x/y" gives "x/img/a.png". A leading
// '/' ignores the folder, and a reference that climbs above the root gives an empty string.
std::string resolve_part_reference(std::string_view reference, std::string_view folder) {
  std::vector<std::string_view> segments;
  const auto push_all = [&](std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      const auto end = std::min(path.find('/', start), path.size());
      const std::string_view segment = path.substr(start, end - start);
      if (segment == "..") {
        if (segments.empty()) return false;
        segments.pop_back();
      } else if (!segment.empty() && segment != ".") {
        segments.push_back(segment);
      }
      start = end + 1;
    }
    return true;
  };
  if (!reference.starts_with('/') && !push_all(folder)) return {};
  if (!push_all(reference)) return {};
  std::string out;
  for (const std::string_view segment : segments) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

// "a/b.xml" ends with "b.xml" on a boundary, "a/ab.xml" does not. An empty suffix never matches.
bool ends_on_folder_boundary(std::string_view name, std::string_view suffix) {
  if (suffix.empty() || !name.ends_with(suffix)) return false;
  return name.size() == suffix.size() || name[name.size() - suffix.size() - 1] == '/';
}

}  // namespace tavro::dwfx
