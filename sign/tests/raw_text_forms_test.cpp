#include <gtest/gtest.h>

#include "sign/verify/raw_text_forms.hpp"
#include "sign/xmldsig/signature_document.hpp"

namespace tavro::sign {
namespace {

TEST(ExtractRawElement, ByLocalNameClosedByItsOwnQualifiedName) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"<a><ds:Object Id=\"x\"><b/></Object></ds:Object></a>", "<ds:Object Id=\"x\"><b/></Object></ds:Object>"},
      {"<ObjectList/><Object>1</Object>", "<Object>1</Object>"},
      {"<Object><Object>in</Object><Object/></Object>tail", "<Object><Object>in</Object><Object/></Object>"},
      {"<Object><x/>", std::nullopt},
      {"<Object/>", "<Object/>"},
      {"<!-- <Object>c</Object> --><Object>d</Object>", "<Object>c</Object>"},
      {"no element", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(extract_raw_element(text, "Object"), expected) << text;
  EXPECT_EQ(extract_raw_element_with_id("<Object xId=\"a\"/><Object Id='a'>2</Object>", "Object", "a"),
            "<Object Id='a'>2</Object>");
}

TEST(StartTagId, FirstOccurrenceOrWholeAttributeName) {
  using Expected = std::optional<std::string_view>;
  const std::tuple<std::string_view, Expected, Expected> cases[] = {
      {"<Signature Id=\"s1\">", "s1", "s1"},
      {"<Signature xId='a' Id='b'>", "a", "b"},
      {"<Signature\tId='t'", "t", "t"},
      {"<Signature Id=s>", std::nullopt, std::nullopt},
      {"<Signature Id=\"open>", std::nullopt, std::nullopt},
      {"<Signature Id=", std::nullopt, std::nullopt},
      {"<Signature>", std::nullopt, std::nullopt},
  };
  for (const auto& [tag, first, attribute] : cases) {
    EXPECT_EQ(start_tag_id(tag, IdMatch::first_occurrence), first) << tag;
    EXPECT_EQ(start_tag_id(tag, IdMatch::attribute_name), attribute) << tag;
  }
}

TEST(CandidateSerialisations, OneToFourForms) {
  const std::string ours = build_signed_info(std::string(44, 'A'));
  EXPECT_EQ(candidate_serialisations(ours), std::vector<std::string>{ours});

  const std::string legacy = "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><M Algorithm=\"x\"/></SignedInfo>";
  EXPECT_EQ(candidate_serialisations(legacy),
            (std::vector<std::string>{legacy, "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><M "
                                              "Algorithm=\"x\"></M></SignedInfo>"}));
  const std::string bare = "<SignedInfo><M>1</M></SignedInfo>";
  EXPECT_EQ(candidate_serialisations(bare),
            (std::vector<std::string>{bare, "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><M>1</M></SignedInfo>"}));
  const std::string both = "<SignedInfo><M/></SignedInfo>";
  EXPECT_EQ(candidate_serialisations(both).size(), 4u);
  EXPECT_EQ(candidate_serialisations(both)[3],
            "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><M></M></SignedInfo>");
}

TEST(ExpandSelfClosingTags, SpacesDropLineBreaksStay) {
  EXPECT_EQ(expand_self_closing_tags("<a  \t/><b\n/><c x=\"1\"/>t<!-- <d/> --><?p?>"),
            "<a></a><b\n></b><c x=\"1\"></c>t<!-- <d/> --><?p?>");
  EXPECT_EQ(expand_self_closing_tags("<a"), "<a");
}

TEST(InsertDsigNamespace, SkipsDeclarationsAndExistingDefault) {
  EXPECT_EQ(insert_dsig_namespace("<?xml version=\"1.0\"?><!-- c --><S a=\"1\">"),
            "<?xml version=\"1.0\"?><!-- c --><S xmlns=\"http://www.w3.org/2000/09/xmldsig#\" a=\"1\">");
  EXPECT_EQ(insert_dsig_namespace("<S xmlns=\"urn:x\">"), "<S xmlns=\"urn:x\">");
  EXPECT_EQ(insert_dsig_namespace("<ds:S xmlns:ds=\"urn:x\"/>"),
            "<ds:S xmlns=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:ds=\"urn:x\"/>");
}

}  // namespace
}  // namespace tavro::sign
