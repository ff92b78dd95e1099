/*
 * Checks how the XML manifest of a DWF package becomes document properties and a list of sections,
 * each with its own attributes, properties and resources. One manifest comes from the fixture
 * builder; the others are short literals aimed at single rules of the parser. parse_dwf_manifest
 * reports no error: text it cannot take gives a default DwfManifest, so a failure shows only as an
 * empty result.
 */
#include <gtest/gtest.h>

#include "core/dwf/manifest.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"

namespace tavro::dwf {
namespace {

using Map = std::map<std::string, std::string>;

TEST(DwfManifest, ReadsSectionsResourcesAndPropertiesOfAPackageManifest) {
  fixtures::DwfPackageSpec spec;
  spec.properties = {{"title", "Casa"}, {"author", "Ana"}};
  fixtures::DwfSectionSpec plot;
  plot.name = "s1";
  plot.title = "Planta";
  plot.properties = {{"plotScale", "50"}};
  plot.units = "mm";
  plot.resources = {{"2d streaming graphics", "s1/plan.w2d", "application/x-w2d"},
                    {"thumbnail", "s1/thumb.png", "image/png"}};
  spec.sections = {plot};
  const DwfManifest manifest = parse_dwf_manifest(fixtures::dwf_manifest_xml(spec));

  EXPECT_EQ(manifest.properties, (Map{{"author", "Ana"}, {"title", "Casa"}}));
  ASSERT_EQ(manifest.sections.size(), 1u);
  const auto& section = manifest.sections[0];
  EXPECT_EQ(section.name, "s1");
  // The spec sets no type, so this value is the fixture's default.
  EXPECT_EQ(section.type, "com.autodesk.dwf.ePlot");
  EXPECT_EQ(section.title, "Planta");
  // The units have no field of their own; they join the section's properties beside plotScale.
  EXPECT_EQ(section.properties, (Map{{"plotScale", "50"}, {"units", "mm"}}));
  ASSERT_EQ(section.resources.size(), 2u);
  EXPECT_EQ(section.resources[0], (ManifestResource{"2d streaming graphics", "s1/plan.w2d", "application/x-w2d",
                                                    std::nullopt, std::nullopt}));
  EXPECT_EQ(section.resources[1].role, "thumbnail");
}

TEST(DwfManifest, SectionNesting) {
  // An empty-element Section is a section; the Resource after it belongs to no section.
  const auto empty = parse_dwf_manifest(
      "<M><Section name='a'/><Resource href='x.w2d'/><Section name='b' title=''></Section></M>");
  ASSERT_EQ(empty.sections.size(), 2u);
  EXPECT_EQ(empty.sections[0].name, "a");
  // A missing title is absent while title='' is an empty string, so the two cases stay distinct.
  EXPECT_FALSE(empty.sections[0].title);
  EXPECT_EQ(empty.sections[1].name, "b");
  EXPECT_EQ(empty.sections[1].title, "");
  EXPECT_TRUE(empty.sections[0].resources.empty());
  EXPECT_TRUE(empty.sections[1].resources.empty());

  // A nested section keeps its own resources and comes first; the outer keeps what follows it.
  const auto nested = parse_dwf_manifest(
      "<M><Section name='outer' type='t1' title='T'><Section name='inner' type='t2'>"
      "<Resource role='r' href='h' mime='m' title='rt' objectId='7'/></Section><Resource href='o'/></Section></M>");
  ASSERT_EQ(nested.sections.size(), 2u);
  EXPECT_EQ(nested.sections[0].name, "inner");
  ASSERT_EQ(nested.sections[0].resources.size(), 1u);
  EXPECT_EQ(nested.sections[0].resources[0], (ManifestResource{"r", "h", "m", "rt", "7"}));
  EXPECT_EQ(nested.sections[1].name, "outer");
  EXPECT_EQ(nested.sections[1].title, "T");
  ASSERT_EQ(nested.sections[1].resources.size(), 1u);
  EXPECT_EQ(nested.sections[1].resources[0].href, "o");

  EXPECT_EQ(parse_dwf_manifest("<Manifest/>"), DwfManifest{});
}

// The value attribute is ignored, and a property without a name, or with an empty one, is dropped.
TEST(DwfManifest, PropertyValuesAreTheElementsDecodedText) {
  struct Case {
    const char* xml;
    Map document;
  };
  // Spaces are kept and references decoded to UTF-8, so &#xE7; gives the bytes C3 A7. A bare & and
  // the unknown &nbsp; stay as written, text inside a child element does not count, and the last
  // of two equal names wins.
  const Case cases[] = {
      {"<M><Wrap><Property name='title'>Plan A</Property></Wrap></M>", {{"title", "Plan A"}}},
      {"<M><Property name='k' value='v'/></M>", {{"k", ""}}},
      {"<M><Property name='k'> 7 </Property></M>", {{"k", " 7 "}}},
      {"<M><Property name='k'>a &amp; b &lt;c&gt;</Property></M>", {{"k", "a & b <c>"}}},
      {"<M><Property name='k'>&#65;&#x42;&#xE7;</Property></M>", {{"k", "AB\xC3\xA7"}}},
      {"<M><Property name='k'><i>x</i>last</Property></M>", {{"k", "last"}}},
      {"<M><Property name='k'>a & b &nbsp;</Property></M>", {{"k", "a & b &nbsp;"}}},
      {"<M><Property name='k'><![CDATA[a & b]]></Property></M>", {{"k", "a & b"}}},
      {"<M><Property>no name</Property><Property name=''>empty</Property></M>", {}},
      {"<M><Property name='k'>1</Property><Property name='k'>2</Property></M>", {{"k", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(parse_dwf_manifest(c.xml).properties, c.document);
  }
  // An element between the Section and the Property changes nothing: the property belongs to the
  // section and no longer to the document.
  const auto inside = parse_dwf_manifest("<M><Section><Wrap><Property name='title'>Plan A</Property></Wrap></Section></M>");
  EXPECT_TRUE(inside.properties.empty());
  ASSERT_EQ(inside.sections.size(), 1u);
  EXPECT_EQ(inside.sections[0].properties, (Map{{"title", "Plan A"}}));
}

// Element names match without their prefix, but attribute names do not: dwf:type is not taken for
// type, which stays empty.
TEST(DwfManifest, AttributesAreDecodedAndNamesMatchByLocalPart) {
  const auto manifest = parse_dwf_manifest(
      "<dwf:M xmlns:dwf='u'><dwf:Section dwf:type='com.autodesk.dwf.ePlot' name='n' title='Planta &amp; Corte'>"
      "<dwf:Resource href='Sec&amp;1.w2d' role='x' title='&#x201C;A&#x201D;'/>"
      "<Paper width='420' height='297'/><Units/><Units value='mm'/></dwf:Section>"
      "<Units value='in'/><Paper width='1'/></dwf:M>");
  ASSERT_EQ(manifest.sections.size(), 1u);
  const auto& section = manifest.sections[0];
  EXPECT_EQ(section.type, "");
  EXPECT_EQ(section.name, "n");
  EXPECT_EQ(section.title, "Planta & Corte");
  ASSERT_EQ(section.resources.size(), 1u);
  EXPECT_EQ(section.resources[0].href, "Sec&1.w2d");
  EXPECT_EQ(section.resources[0].role, "x");
  // The literal is split because a hex escape takes every hex digit that follows: \x9C directly
  // before A would be read as one longer escape.
  EXPECT_EQ(section.resources[0].title, "\xE2\x80\x9C" "A" "\xE2\x80\x9D");
  // Units without a value adds nothing, and the Units and Paper after the section's end do not
  // overwrite what it holds.
  EXPECT_EQ(section.properties, (Map{{"paperHeight", "297"}, {"paperWidth", "420"}, {"units", "mm"}}));
}

// What was read before the fault is dropped as well: the first text has a complete property and
// section before its wrong end tag, and neither is kept.
TEST(DwfManifest, TextThatIsNotWellFormedGivesAnEmptyManifest) {
  const char* cases[] = {
      "\xEF\xBB\xBF<M><Property name='p'>v</Property><Section name='1'></Section></Wrong></M>",
      "<M><Section name='open'><Resource href='r'/>",
      "",
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    EXPECT_EQ(parse_dwf_manifest(xml), DwfManifest{});
  }
  // These 300 nested sections are well formed but nested too deep for the parser, which treats
  // them like malformed text.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<Section>";
  for (int i = 0; i < 300; ++i) deep += "</Section>";
  EXPECT_EQ(parse_dwf_manifest(deep), DwfManifest{});

  // A document type declaration is skipped, its entities never expanded.
  const auto declared = parse_dwf_manifest(
      "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE m [<!ENTITY e 'x'>]><!-- note --><M>"
      "<Section name='1' title='&e;'></Section></M>");
  ASSERT_EQ(declared.sections.size(), 1u);
  // The reference stays in the title as written, like the unknown &nbsp; in the property cases.
  EXPECT_EQ(declared.sections[0].title, "&e;");
}

}  // namespace
}  // namespace tavro::dwf
