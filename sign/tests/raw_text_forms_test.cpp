/*
 * Checks how a signed element becomes the text that is digested, and which signature documents are
 * refused before that. Each document goes through parse_untrusted_xml, then
 * read_signature_structure, which yields either a SignatureStructure or a reason string. The nodes
 * found there feed canonical_form, whose result feeds accepted_forms. Nodes belong to the parsed
 * document, so each test keeps that document alive while it uses them.
 */
#include <gtest/gtest.h>

#include "sign/opc/xml_document.hpp"
#include "sign/verify/node_canonical_form.hpp"
#include "sign/verify/signature_structure.hpp"

namespace tavro::sign {
namespace {

// The canonical form of the element whose Id is given, in the document as parsed.
std::optional<std::string> canonical_of(const std::string& document, const std::string& id,
                                        C14nMethod method = kDefaultC14n) {
  // A failed parse, a refused structure and an unknown id all end as nullopt, so a comparison with
  // an expected text fails in each of these cases instead of crashing.
  auto doc = parse_untrusted_xml(document);
  if (!doc) return std::nullopt;
  auto structure = read_signature_structure(xmlDocGetRootElement(doc->get()));
  if (!std::holds_alternative<SignatureStructure>(structure)) return std::nullopt;
  const auto& by_id = std::get<SignatureStructure>(structure).by_id;
  const auto found = by_id.find(id);
  if (found == by_id.end()) return std::nullopt;
  return canonical_form(doc->get(), found->second, method);
}

// The wrapper supplies the one allowed SignedInfo and the default namespace. Inner elements
// inherit that namespace, which is why the expected texts carry an xmlns that the inputs lack.
std::string signature_around(const std::string& inner) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/>" + inner + "</Signature>";
}

// Look-alike elements in comments, CDATA or processing instructions must not be taken for the real
// one. Comments vanish, CDATA becomes escaped text (<a/> turns into &lt;a/&gt;), and processing
// instructions inside the element stay.
TEST(CanonicalForms, TheDigestedTextIsTheParsedElementNeverTextHiddenInMarkup) {
  const std::string signed_object = "<Object xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"o\">signed</Object>";
  const std::pair<std::string, std::string> cases[] = {
      {"<Object Id=\"o\">signed</Object>", signed_object},
      {"<!-- <Object Id=\"o\">forged</Object> --><Object Id=\"o\">signed</Object>", signed_object},
      {"<Object Id=\"o\"><!-- <Object Id=\"o\">forged</Object> -->signed</Object>", signed_object},
      {"<Object Id=\"o\"><![CDATA[sig]]>ned</Object>", signed_object},
      {"<?p <Object Id=\"o\">forged</Object> ?><Object Id=\"o\">signed</Object>", signed_object},
      {"<Object Id=\"o\">signed<?p x?></Object>",
       "<Object xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"o\">signed<?p x?></Object>"},
      {"<Object Id=\"o\"><![CDATA[<a/>]]></Object>",
       "<Object xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"o\">&lt;a/&gt;</Object>"},
  };
  for (const auto& [inner, expected] : cases) EXPECT_EQ(canonical_of(signature_around(inner), "o"), expected) << inner;
  // The #WithComments method keeps the comment that the default method drops, so the two must not
  // be swapped.
  EXPECT_EQ(canonical_of(signature_around("<Object Id=\"o\"><!--c-->x</Object>"), "o",
                         *c14n_method_of("http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments")),
            "<Object xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"o\"><!--c-->x</Object>");
}

// The first three cases add a duplicate to the wrapper's own elements. The last two have no
// duplicate and fail on position alone: Signature below another root, and SignedInfo one level too
// deep.
TEST(CanonicalForms, ASecondSignatureSignedInfoOrIdIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {signature_around("<Object Id=\"o\"/><Object Id=\"o\"/>"), "Estrutura inválida: Id repetido (o)"},
      {signature_around("<Object><SignedInfo/></Object>"), "Estrutura inválida: mais de um elemento <SignedInfo>"},
      {signature_around("<Object><Signature/></Object>"), "Estrutura inválida: mais de um elemento <Signature>"},
      {"<Wrapper><Signature><SignedInfo/><Object/></Signature></Wrapper>",
       "Estrutura inválida: <Signature> não é o elemento raiz"},
      {"<Signature><Object><SignedInfo/></Object></Signature>", "Estrutura inválida: <SignedInfo> fora do <Signature>"},
  };
  for (const auto& [document, reason] : cases) {
    auto doc = parse_untrusted_xml(document);
    // Parsing has to succeed here, which shows that the refusal comes from the structure check and
    // not from the parser.
    ASSERT_TRUE(doc) << document;
    const auto structure = read_signature_structure(xmlDocGetRootElement(doc->get()));
    ASSERT_TRUE(std::holds_alternative<std::string>(structure)) << document;
    EXPECT_EQ(std::get<std::string>(structure), reason);
  }
}

// Three forms are expected, in this order: canonical, then source attribute order with xmlns last
// and empty elements collapsed, then the same with start and end tags. The <a></a> inside the
// processing instruction is plain data and must never be collapsed.
TEST(CanonicalForms, LegacyFormIsTheParsedElementWrittenTheOlderWay) {
  const std::string document = signature_around(
      "<Object Id=\"o\" Type=\"t\"><D B=\"x&quot;>\" A=\"1\"/><E>t</E><?p <a></a>?></Object>");
  auto doc = parse_untrusted_xml(document);
  const auto structure = std::get<SignatureStructure>(read_signature_structure(xmlDocGetRootElement(doc->get())));
  const xmlNode* object = structure.by_id.at("o");
  const auto canonical = canonical_form(doc->get(), object, kDefaultC14n);
  ASSERT_TRUE(canonical);
  EXPECT_EQ(accepted_forms(*canonical, object),
            (std::vector<std::string>{
                "<Object xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"o\" Type=\"t\"><D A=\"1\" B=\"x&quot;>\"></D><E>t</E><?p <a></a>?></Object>",
                "<Object Id=\"o\" Type=\"t\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><D B=\"x&quot;>\" A=\"1\"/><E>t</E><?p <a></a>?></Object>",
                "<Object Id=\"o\" Type=\"t\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><D B=\"x&quot;>\" A=\"1\"></D><E>t</E><?p <a></a>?></Object>"}));
  // With no attributes to reorder, the older form with start and end tags equals the canonical one
  // and is not listed twice, which leaves two forms.
  const xmlNode* signed_info = structure.signed_info;
  EXPECT_EQ(accepted_forms(*canonical_form(doc->get(), signed_info, kDefaultC14n), signed_info).size(), 2u);  // <SignedInfo/> collapsed
}

// Transforms that are not canonicalisations give no method, even when their identifiers are
// well-known ones.
TEST(CanonicalForms, OnlyImplementedCanonicalisationsAreNamed) {
  EXPECT_TRUE(c14n_method_of("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
  EXPECT_TRUE(c14n_method_of("http://www.w3.org/2001/10/xml-exc-c14n#"));
  EXPECT_TRUE(c14n_method_of("http://www.w3.org/2006/12/xml-c14n11"));
  EXPECT_FALSE(c14n_method_of("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
  EXPECT_FALSE(c14n_method_of("http://www.w3.org/TR/1999/REC-xslt-19991116"));
  EXPECT_FALSE(c14n_method_of(""));
}

}  // namespace
}  // namespace tavro::sign
