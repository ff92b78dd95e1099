#include "core/dwf/manifest.hpp"

#include "core/support/xml_pull_reader.hpp"

namespace tavro::dwf {
namespace {

using Attributes = std::vector<XmlAttribute>;

std::optional<std::string> attribute(const Attributes& attributes, std::string_view name) {
  for (const auto& a : attributes) {
    if (a.name == name) return std::string(a.value);
  }
  return std::nullopt;
}

std::string attribute_or_empty(const Attributes& attributes, std::string_view name) {
  return attribute(attributes, name).value_or(std::string());
}

struct ManifestState {
  DwfManifest manifest;
  ManifestSection section;
  bool in_section = false;
  std::string property_name;
  std::string text;

  void start(std::string_view local, const Attributes& attributes) {
    if (local == "Section") {
      section = ManifestSection{};
      section.name = attribute_or_empty(attributes, "name");
      section.type = attribute_or_empty(attributes, "type");
      section.title = attribute(attributes, "title");
      in_section = true;
    } else if (local == "Resource") {
      if (!in_section) return;
      section.resources.push_back({attribute_or_empty(attributes, "role"), attribute_or_empty(attributes, "href"),
                                   attribute_or_empty(attributes, "mime"), attribute(attributes, "title"),
                                   attribute(attributes, "objectId")});
    } else if (local == "Property") {
      property_name = attribute_or_empty(attributes, "name");
      text.clear();
    } else if (local == "Paper") {
      if (!in_section) return;
      if (auto width = attribute(attributes, "width")) section.properties["paperWidth"] = std::move(*width);
      if (auto height = attribute(attributes, "height")) section.properties["paperHeight"] = std::move(*height);
    } else if (local == "Units") {
      if (!in_section) return;
      if (auto value = attribute(attributes, "value")) section.properties["units"] = std::move(*value);
    }
  }

  void end(std::string_view local) {
    if (local == "Section") {
      manifest.sections.push_back(std::move(section));
      section = ManifestSection{};
      in_section = false;
    } else if (local == "Property") {
      if (property_name.empty()) return;
      auto& target = in_section ? section.properties : manifest.properties;
      target[property_name] = text;
      property_name.clear();
    }
  }
};

}  // namespace

DwfManifest parse_dwf_manifest(std::string_view text) {
  XmlPullReader reader(text);
  ManifestState state;
  while (true) {
    const XmlEvent event = reader.next();
    switch (event.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty:
        state.start(xml_local_name(event.name), event.attributes);
        break;
      case XmlEventKind::End:
        state.end(xml_local_name(event.name));
        break;
      case XmlEventKind::Text:
        if (auto decoded = xml_unescape(event.text)) state.text = std::move(*decoded);
        break;
      case XmlEventKind::Eof:
      case XmlEventKind::Error:
        return std::move(state.manifest);
    }
  }
}

}  // namespace tavro::dwf
