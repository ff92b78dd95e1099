#include <gtest/gtest.h>

#include "core/dwf/manifest.hpp"
#include "core/support/xml_pull_reader.hpp"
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
  EXPECT_EQ(section.type, "com.autodesk.dwf.ePlot");
  EXPECT_EQ(section.title, "Planta");
  EXPECT_EQ(section.properties, (Map{{"plotScale", "50"}, {"units", "mm"}}));
  ASSERT_EQ(section.resources.size(), 2u);
  EXPECT_EQ(section.resources[0], (ManifestResource{"2d streaming graphics", "s1/plan.w2d", "application/x-w2d",
                                                    std::nullopt, std::nullopt}));
  EXPECT_EQ(section.resources[1].role, "thumbnail");
}

TEST(DwfManifest, SectionNesting) {
  // An empty-element Section keeps the flag set and is lost with the Resource that follows it.
  const auto lost = parse_dwf_manifest(
      "<M><Section name='a'/><Resource href='x.w2d'/><Section name='b' title=''></Section></M>");
  ASSERT_EQ(lost.sections.size(), 1u);
  EXPECT_EQ(lost.sections[0].name, "b");
  EXPECT_EQ(lost.sections[0].title, "");
  EXPECT_TRUE(lost.sections[0].resources.empty());

  // The nested section replaces the outer one; the outer end tag then appends an empty section.
  const auto nested = parse_dwf_manifest(
      "<M><Section name='outer' type='t1' title='T'><Section name='inner' type='t2'>"
      "<Resource role='r' href='h' mime='m' title='rt' objectId='7'/></Section></Section></M>");
  ASSERT_EQ(nested.sections.size(), 2u);
  EXPECT_EQ(nested.sections[0].name, "inner");
  EXPECT_EQ(nested.sections[0].resources[0].title, "rt");
  EXPECT_EQ(nested.sections[0].resources[0].object_id, "7");
  EXPECT_EQ(nested.sections[1], ManifestSection{});

  // A single empty element gives nothing.
  EXPECT_EQ(parse_dwf_manifest("<Manifest/>"), DwfManifest{});
}

TEST(DwfManifest, PropertyValuesComeFromTheLastTextBeforeTheEndTag) {
  struct Case {
    const char* xml;
    Map document;
  };
  const Case cases[] = {
      {"<M><Wrap><Property name='title'>Plan A</Property></Wrap></M>", {{"title", "Plan A"}}},
      {"<M><Property name='k' value='v'/></M>", {}},
      {"<M><Property name='k'> 7 </Property></M>", {{"k", " 7 "}}},
      {"<M><Property name='k'>a &amp; b</Property></M>", {{"k", "a & b"}}},
      {"<M><Property name='k'>&#65;&#x42;</Property></M>", {{"k", "AB"}}},
      {"<M><Property name='k'>a & b</Property></M>", {{"k", ""}}},
      {"<M><Property name='k'>&nbsp;</Property></M>", {{"k", ""}}},
      {"<M><Property name='k'><i>x</i>last</Property></M>", {{"k", "last"}}},
      {"<M><Property name='k'><![CDATA[hidden]]></Property></M>", {{"k", ""}}},
      {"<M><Property>no name</Property><Property name=''>empty</Property></M>", {}},
      {"<M><Property name='k'>1</Property><Property name='k'>2</Property></M>", {{"k", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(parse_dwf_manifest(c.xml).properties, c.document);
  }
  const auto inside = parse_dwf_manifest("<M><Section><Wrap><Property name='title'>Plan A</Property></Wrap></Section></M>");
  EXPECT_TRUE(inside.properties.empty());
  ASSERT_EQ(inside.sections.size(), 1u);
  EXPECT_EQ(inside.sections[0].properties, (Map{{"title", "Plan A"}}));
}

TEST(DwfManifest, AttributesAreRawAndNamesMatchByLocalPart) {
  const auto manifest = parse_dwf_manifest(
      "<dwf:M xmlns:dwf='u'><dwf:Section dwf:type='com.autodesk.dwf.ePlot' name='n'>"
      "<dwf:Resource href='a&amp;b.w2d' role='x' role='y'/>"
      "<Paper width='420' height='297'/><Units/><Units value='mm'/></dwf:Section>"
      "<Units value='in'/><Paper width='1'/></dwf:M>");
  ASSERT_EQ(manifest.sections.size(), 1u);
  const auto& section = manifest.sections[0];
  EXPECT_EQ(section.type, "");
  EXPECT_EQ(section.name, "n");
  ASSERT_EQ(section.resources.size(), 1u);
  EXPECT_EQ(section.resources[0].href, "a&amp;b.w2d");
  EXPECT_EQ(section.resources[0].role, "x");
  EXPECT_EQ(section.properties, (Map{{"paperHeight", "297"}, {"paperWidth", "420"}, {"units", "mm"}}));
}

TEST(DwfManifest, MalformedXmlKeepsWhatWasCompleteBeforeTheError) {
  const auto manifest = parse_dwf_manifest(
      "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE m [<!ENTITY e 'x'>]><!-- note --><M>"
      "<Property name='p'>v</Property>"
      "<Section name='1'></Section><Section name='2'></Section>"
      "<Section name='3'><Resource href='r'/></Wrong></Section><Property name='late'>x</Property></M>");
  ASSERT_EQ(manifest.sections.size(), 2u);
  EXPECT_EQ(manifest.sections[0].name, "1");
  EXPECT_EQ(manifest.sections[1].name, "2");
  EXPECT_EQ(manifest.properties, (Map{{"p", "v"}}));

  // An unclosed section at the end of the text is dropped too.
  EXPECT_TRUE(parse_dwf_manifest("<M><Section name='open'><Resource href='r'/>").sections.empty());
}

TEST(XmlPullReader, EmptyElementsHaveNoEndEventAndEndTagsMustMatch) {
  XmlPullReader reader("<a x='1' y=\"2\"> t <b/></a></c>");
  auto e = reader.next();
  EXPECT_EQ(e.kind, XmlEventKind::Start);
  ASSERT_EQ(e.attributes.size(), 2u);
  EXPECT_EQ(e.attributes[1].name, "y");
  EXPECT_EQ(e.attributes[1].value, "2");
  e = reader.next();
  EXPECT_EQ(e.kind, XmlEventKind::Text);
  EXPECT_EQ(e.text, " t ");
  EXPECT_EQ(reader.next().kind, XmlEventKind::Empty);
  EXPECT_EQ(reader.next().kind, XmlEventKind::End);
  EXPECT_EQ(reader.next().kind, XmlEventKind::Error);
  EXPECT_EQ(reader.next().kind, XmlEventKind::Error);
}

TEST(XmlPullReader, ManyAttributesAreReadUpToTheFirstRepeatOfAnyOfThem) {
  // Few and many attributes are checked for repeats by different means; both must stop alike.
  for (const int count : {5, 30'000}) {
    std::string tag = "<a";
    for (int n = 0; n < count; ++n) tag += " n" + std::to_string(n) + "='" + std::to_string(n) + "'";
    const std::string plain = tag + "/>";
    const std::string with_repeat = tag + " n" + std::to_string(count / 2) + "='again' z='after'/>";
    XmlPullReader whole(plain);
    auto e = whole.next();
    ASSERT_EQ(e.attributes.size(), std::size_t(count));
    EXPECT_EQ(e.attributes.back().value, std::to_string(count - 1));
    XmlPullReader repeated(with_repeat);
    e = repeated.next();
    EXPECT_EQ(e.kind, XmlEventKind::Empty);
    EXPECT_EQ(e.attributes.size(), std::size_t(count)) << count << " attributes";
  }
}

}  // namespace
}  // namespace tavro::dwf
