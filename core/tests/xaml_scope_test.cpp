/*
 * Checks that BrushScope, which nests scopes and looks brushes up through them, gives the same
 * answers as merging resources into a full copy of the dictionary at each level. One test compares
 * the two on random nested resources, using merge_canvas_resources as the reference. The other
 * fixes the order of precedence when one external part is referenced twice with inline brushes in
 * between.
 */
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/dwfx/xaml_brush_scope.hpp"
#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_parser.hpp"

namespace tavro::dwfx {
namespace {

Color shade(int n) { return Color{static_cast<float>(n) / 255.0f, 0, 0, 1}; }

// Writes the colour of shade(n) as XAML text. n must lie in 0 to 255, or the index leaves the
// digit table: 200 gives digits 12 and 8, so "#FFC80000".
std::string colour_text(int n) {
  static const char* digits = "0123456789ABCDEF";
  return std::string("#FF") + digits[n / 16] + digits[n % 16] + "0000";
}

// Random Canvas.Resources elements mixing references to three parts (one of them missing) with inline
// brushes over five keys; the scope must answer every key as merging into a copy does.
TEST(BrushScope, LookupsMatchMergingIntoACopy) {
  ExternalDictionaries external;
  external["Resources/A.xml"] = {{"k0", SolidBrush{shade(1)}}, {"k1", SolidBrush{shade(2)}}};
  // k1 is in both parts with different shades, so the order of the references decides which one is
  // found.
  external["Resources/B.xml"] = {{"k1", SolidBrush{shade(3)}}, {"k2", SolidBrush{shade(4)}}};
  const char* sources[] = {"Resources/A.xml", "Resources/B.xml", "Resources/C.xml"};
  // The fixed seed lets a failing round come up again when the same build is rerun.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const BrushDictionary base = {{"k3", SolidBrush{shade(5)}}, {"k0", SolidBrush{shade(6)}}};
    const auto resources_xml = [&] {
      std::string xml = "<Canvas.Resources>";
      // Zero is possible and gives an empty resources element, which must leave the lookups of the
      // enclosing scope as they were.
      const int count = static_cast<int>(random() % 6);
      for (int i = 0; i < count; ++i) {
        xml += "<ResourceDictionary";
        if (random() % 3 != 0) xml += std::string(" Source=\"") + sources[random() % 3] + "\"";
        xml += ">";
        const int brushes = static_cast<int>(random() % 3);
        for (int b = 0; b < brushes; ++b) {
          // Inline shades run from 10 to 209, clear of the 1 to 6 used by the base and the parts,
          // so a brush from the wrong source cannot compare equal by chance.
          xml += "<SolidColorBrush Key=\"k" + std::to_string(random() % 5) + "\" Color=\"" +
                 colour_text(10 + static_cast<int>(random() % 200)) + "\"/>";
        }
        xml += "</ResourceDictionary>";
      }
      return xml + "</Canvas.Resources>";
    };
    const std::string outer_xml = resources_xml(), inner_xml = resources_xml();
    const auto outer = parse_xml_document(outer_xml);
    const auto inner = parse_xml_document(inner_xml);
    ASSERT_TRUE(outer.ok() && inner.ok());

    BrushDictionary copy = base;
    merge_canvas_resources(outer.value()->document_element(), external, copy);
    // The inner copy starts from the merged outer one, so inner brushes win over outer ones, and
    // those over the base.
    BrushDictionary inner_copy = copy;
    merge_canvas_resources(inner.value()->document_element(), external, inner_copy);

    BrushScope root(base);
    BrushScope outer_scope = BrushScope::nested_in(root);
    outer_scope.merge_canvas_resources(outer.value()->document_element(), external);
    BrushScope inner_scope = BrushScope::nested_in(outer_scope);
    inner_scope.merge_canvas_resources(inner.value()->document_element(), external);

    // k4 can come only from inline brushes, and k5 is defined nowhere, so its lookup must return
    // null.
    for (int k = 0; k <= 5; ++k) {
      const std::string key = "k" + std::to_string(k);
      const auto expect = [&](const BrushDictionary& dictionary, const BrushScope& scope) {
        const auto found = dictionary.find(key);
        const BrushResource* looked_up = scope.find(key);
        // A failed ASSERT_EQ leaves only this lambda, before found is dereferenced, and the loop
        // goes on with the next key.
        ASSERT_EQ(looked_up != nullptr, found != dictionary.end()) << key << "\n" << outer_xml << "\n" << inner_xml;
        if (looked_up) {
          EXPECT_EQ(*looked_up, found->second) << key << "\n" << outer_xml << "\n" << inner_xml;
        }
      };
      // The outer scope is queried after the inner merge, which also shows that merging into a
      // nested scope does not change its parent.
      expect(copy, outer_scope);
      expect(inner_copy, inner_scope);
    }
  }
}

TEST(BrushScope, RelinkedPartJoinsTheInlineLayersAroundIt) {
  ExternalDictionaries external;
  external["A.xml"] = {{"a", SolidBrush{shade(1)}}, {"x", SolidBrush{shade(1)}}};
  const auto resources = parse_xml_document(R"(<Canvas.Resources>
      <ResourceDictionary><SolidColorBrush Key="x" Color="#FF020000"/><SolidColorBrush Key="y" Color="#FF020000"/>
        <SolidColorBrush Key="z" Color="#FF020000"/></ResourceDictionary>
      <ResourceDictionary Source="A.xml"><SolidColorBrush Key="y" Color="#FF030000"/></ResourceDictionary>
      <ResourceDictionary Source="A.xml"/>
    </Canvas.Resources>)");
  ASSERT_TRUE(resources.ok());
  // The base is empty, so whatever is found comes from the resources above.
  const BrushDictionary base;
  BrushScope scope(base);
  scope.merge_canvas_resources(resources.value()->document_element(), external);
  const struct {
    const char* key;
    // x starts at 2 and the part sets it to 1. y goes from 2 to 3 by the inline brush beside the
    // first reference, and the second reference leaves it, since the part has no y. z keeps 2.
    int shade;
  } cases[] = {{"a", 1}, {"x", 1}, {"y", 3}, {"z", 2}};
  for (const auto& c : cases) {
    const BrushResource* found = scope.find(c.key);
    ASSERT_NE(found, nullptr) << c.key;
    EXPECT_EQ(*found, BrushResource(SolidBrush{shade(c.shade)})) << c.key;
  }
}

}  // namespace
}  // namespace tavro::dwfx
