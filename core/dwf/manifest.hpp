#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::dwf {

struct ManifestResource {
  std::string role;  // "2d streaming graphics", "thumbnail", ...
  std::string href;  // the entry of the package
  std::string mime;
  std::optional<std::string> title;
  std::optional<std::string> object_id;
  bool operator==(const ManifestResource&) const = default;
};

struct ManifestSection {
  std::string name;
  std::string type;  // "com.autodesk.dwf.ePlot", ...
  std::vector<ManifestResource> resources;
  std::optional<std::string> title;
  // Property elements of the section, plus "units", "paperWidth" and "paperHeight".
  std::map<std::string, std::string> properties;
  bool operator==(const ManifestSection&) const = default;
};

struct DwfManifest {
  std::vector<ManifestSection> sections;  // in the order of their end tags
  std::map<std::string, std::string> properties;  // Property elements outside any section
  bool operator==(const DwfManifest&) const = default;
};

// Reads a package manifest. Never fails: text that is not well-formed XML gives an empty manifest.
DwfManifest parse_dwf_manifest(std::string_view text);

}  // namespace tavro::dwf
