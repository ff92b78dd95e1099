/*
 * Checks which layers a PDF's optional content yields, with what names and visibility, and how
 * object ids map to them. read_with wraps the given properties in a catalog, loads it together
 * with the group objects and returns the parsed content, which expect_groups compares in order.
 */
#include <gtest/gtest.h>

#include "pdf-reader/optional_content.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

// Object 1 is a catalog with properties as its OCProperties; groups follow from object 2.
OptionalContent read_with(const std::string& properties, const std::vector<std::string>& groups) {
  std::vector<std::string> bodies{"<< /Type /Catalog /OCProperties " + properties + " >>"};
  bodies.insert(bodies.end(), groups.begin(), groups.end());
  const auto pdf = testing::load_objects(bodies);
  // Object number and generation; the catalog is the first body, so it is object 1.
  auto catalog = pdf.file->lookup({1, 0});
  auto content = read_optional_content(*pdf.file, *catalog);
  if (!content) throw std::runtime_error(content.error().message());
  return std::move(content).value();
}

struct Expected {
  std::string name;
  bool visible;
};

void expect_groups(const OptionalContent& content, const std::vector<Expected>& expected) {
  // Stops before indexing when the counts differ, but leaves only this helper; the calling test
  // carries on.
  ASSERT_EQ(content.groups.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(content.groups[i].name, expected[i].name) << i;
    EXPECT_EQ(content.groups[i].visible, expected[i].visible) << i;
  }
}

TEST(OptionalContent, NamesVisibilityAndMap) {
  const std::vector<std::string> walls_doors{"<< /Type /OCG /Name (Walls) >>", "<< /Type /OCG /Name (Doors) >>"};
  {
    SCOPED_TRACE("OFF hides");
    const auto content = read_with("<< /OCGs [2 0 R 3 0 R] /D << /OFF [3 0 R] >> >>", walls_doors);
    expect_groups(content, {{"Walls", true}, {"Doors", false}});
    EXPECT_EQ(content.map.at({2, 0}), 0u);
    EXPECT_EQ(content.map.at({3, 0}), 1u);
  }
  {
    SCOPED_TRACE("only OFF decides");
    // Walls is in both ON and OFF and ends up hidden, while Doors is visible in spite of BaseState
    // /OFF, being absent from OFF.
    const auto content =
        read_with("<< /OCGs [2 0 R 3 0 R] /D << /BaseState /OFF /ON [2 0 R] /OFF [2 0 R] >> >>", walls_doors);
    expect_groups(content, {{"Walls", false}, {"Doors", true}});
  }
  {
    SCOPED_TRACE("a malformed OFF is ignored");
    // Object 9 does not exist, so nothing is hidden. Object 3 is a group too, but yields no layer
    // because OCGs does not list it.
    expect_groups(read_with("<< /OCGs [2 0 R] /D << /OFF 9 0 R >> >>", walls_doors), {{"Walls", true}});
  }
  {
    SCOPED_TRACE("names");
    // /Foo is no reference and takes no index, so object 3 becomes the second group; having no
    // name, it is called "Layer 3". The hex string is UTF-16 for "Camada 1". Object 2 comes back
    // at the end as index 4.
    const auto content = read_with("<< /OCGs [2 0 R /Foo 3 0 R 4 0 R 5 0 R 2 0 R] >>",
                                   {"<< /Name <FEFF00430061006D00610064006100200031> >>", "<< /Type /OCG >>",
                                    "<< /Name /Cota#C3#A7#C3#A3o >>", "<< /Name () >>"});
    expect_groups(content, {{"Camada 1", true},
                            {"Layer 3", true},
                            {"Cota\xC3\xA7\xC3\xA3o", true},
                            {"", true},
                            {"Camada 1", true}});
    EXPECT_EQ(content.map.at({2, 0}), 4u) << "a group listed twice maps to its later index";
  }
  {
    SCOPED_TRACE("no OCGs");
    // Without a group list the result is empty, not an error, which read_with would throw.
    EXPECT_TRUE(read_with("<< /D << >> >>", {}).groups.empty());
  }
}

}  // namespace
}  // namespace tavro::pdf_reader
