/*
 * Checks how a signature is embedded in a DWFx package and which parts it covers: the entries
 * copied, added and edited, the digests in the manifest, the canonical form of relationships, and
 * what a failure leaves on disk. Packages are built in a scratch folder, signed there and read
 * back through entries_of, so that the archive before and after can be compared entry by entry.
 * The manifest and transform tests belong with these because embedding adds a relationship and new
 * parts that must not alter the digests already signed.
 */
#include <zip.h>

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"
#include "sign/opc/embed_signature.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/opc/relationships_transform.hpp"
#include "sign/tests/signing_fixture.hpp"
#include "tools/fixtures/dwfx_builder.hpp"

namespace tavro::sign {
namespace {

using fixtures::ScratchDir;
using fixtures::SignableDwfxSpec;
using testing::make_signed_fixture;

constexpr const char* kSignatureFolder = "package/services/digital-signature/";

struct Entry {
  std::string name;
  std::uint16_t method;
  std::string data;
  // Counted over both the local and the central header, so an extra field in either one shows up.
  int extra_fields;
  std::time_t time;
};

// Every entry with its method, read with libzip itself.
std::vector<Entry> entries_of(const std::filesystem::path& package) {
  int code = 0;
  zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &code);
  EXPECT_NE(archive, nullptr);
  std::vector<Entry> entries;
  auto reader = ZipArchive::open_file(package);
  // When the archive did not open, the null pointer ends the loop at once and the list stays
  // empty; the expectation above has already recorded the failure.
  for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // The index is libzip's, so ZipArchive has to number the entries in the same order for a name
    // and its data to belong together.
    auto data = reader->read(static_cast<std::size_t>(i));
    entries.push_back({stat.name, stat.comp_method, data.ok() ? text_of(*data) : "<unreadable>",
                       zip_file_extra_fields_count(archive, static_cast<zip_uint64_t>(i), ZIP_FL_CENTRAL | ZIP_FL_LOCAL),
                       stat.mtime});
  }
  // Closes the archive without writing anything back.
  if (archive) zip_discard(archive);
  return entries;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The reference points into the vector passed in, which must therefore outlive it. A missing name
// throws, and gtest reports that as a failure of the test.
const Entry& entry_named(const std::vector<Entry>& entries, std::string_view name) {
  for (const Entry& entry : entries)
    if (entry.name == name) return entry;
  throw std::runtime_error("no entry " + std::string(name));
}

// The result holds the old entries in their old order, followed by the origin, its relationships,
// the signature document, its relationships and the certificate. Of the old entries only the root
// relationships and the content types may differ, and their new text is compared in full at the
// end.
TEST(EmbedSignature, CopiesEveryEntryThenAddsTheFiveSignatureParts) {
  ScratchDir dir;
  const auto fixture = make_signed_fixture(dir);
  const auto before = entries_of(fixture.unsigned_package);
  const auto after = entries_of(fixture.signed_package);
  ASSERT_EQ(after.size(), before.size() + 5);
  for (const Entry& entry : after) {
    // Archivers use extra fields for such things as finer timestamps; the written package has
    // none.
    EXPECT_EQ(entry.extra_fields, 0) << entry.name;
    EXPECT_EQ(entry.time, after[0].time) << "one time for every entry";
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].method, ZIP_CM_DEFLATE) << after[i].name;
    if (after[i].name != "_rels/.rels" && after[i].name != "[Content_Types].xml") {
      EXPECT_EQ(after[i].data, before[i].data) << after[i].name;
    }
  }
  // The first new entry follows the last old one, so added[0] to added[4] are the five parts in
  // the order they were written.
  const Entry* added = &after[before.size()];
  EXPECT_EQ(added[0].name, "package/services/digital-signature/origin.psdsor");
  // The empty origin and the DER certificate are stored, while the three XML parts between them
  // are deflated.
  EXPECT_EQ(added[0].method, ZIP_CM_STORE);
  EXPECT_EQ(added[0].data, "");
  EXPECT_EQ(added[1].name, "package/services/digital-signature/_rels/origin.psdsor.rels");
  const std::regex signature_name("package/services/digital-signature/xml-signature/([0-9a-f]{32})\\.psdsxs");
  std::smatch id;
  ASSERT_TRUE(std::regex_match(added[2].name, id, signature_name)) << added[2].name;
  // The first eight of the name's 32 hex digits return in the Ids Rsig, Rcert and Rdsig, which
  // ties the three relationships to one signature. The letters in front are needed because an XML
  // ID may not begin with a digit.
  const std::string short_id = id[1].str().substr(0, 8);
  EXPECT_EQ(added[2].data, testing::signature_document_of(fixture.signed_package));
  EXPECT_EQ(added[3].name, "package/services/digital-signature/xml-signature/_rels/" + id[1].str() + ".psdsxs.rels");
  EXPECT_TRUE(std::regex_match(added[4].name, std::regex("package/services/digital-signature/certificate/[0-9A-F]{16}\\.cer")));
  EXPECT_EQ(added[4].method, ZIP_CM_STORE);
  EXPECT_EQ(added[4].data, text_of(fixture.pki.signer.certificate_der()));
  for (int i : {1, 2, 3}) EXPECT_EQ(added[i].method, ZIP_CM_DEFLATE);

  // The target starts with a slash and so counts from the package root; a relative one would be
  // resolved from the folder of the part that owns the relationships.
  EXPECT_EQ(added[1].data,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
            "package/2006/relationships\"><Relationship Type=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships/digital-signature/signature\" Target=\"/" + added[2].name + "\" Id=\"Rsig" + short_id +
            "\"/></Relationships>");
  EXPECT_EQ(added[3].data,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
            "package/2006/relationships\"><Relationship Type=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships/digital-signature/certificate\" Target=\"/" + added[4].name + "\" Id=\"Rcert" + short_id +
            "\"/></Relationships>");

  const std::string origin = "<Relationship Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                             "digital-signature/origin\" Target=\"/package/services/digital-signature/origin.psdsor\" "
                             "Id=\"Rdsig" + short_id + "\"/>";
  // The expected text is the original with one element put before the closing tag, so everything
  // that was there has to survive byte for byte.
  std::string rels = fixtures::kSignablePackageRels;
  rels.insert(rels.find("</Relationships>"), origin);
  EXPECT_EQ(entry_named(after, "_rels/.rels").data, rels);

  std::string types = entry_named(before, "[Content_Types].xml").data;
  // Each new extension needs a Default, since a part without a content type is not allowed in a
  // package and package_manifest refuses one.
  types.insert(types.find("</Types>"),
               "  <Default Extension=\"psdsor\" ContentType=\"application/vnd.openxmlformats-package.digital-signature-origin\"/>\n"
               "  <Default Extension=\"psdsxs\" ContentType=\"application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml\"/>\n"
               "  <Default Extension=\"cer\" ContentType=\"application/vnd.openxmlformats-package.digital-signature-certificate\"/>\n");
  EXPECT_EQ(entry_named(after, "[Content_Types].xml").data, types);
}

// An origin relationship that is already there is recognised by its type, whatever its target, so
// no second one is added and the root relationships stay exactly as they were.
TEST(EmbedSignature, KeepsAnExistingOriginAndExistingDefaults) {
  ScratchDir dir;
  const auto& pki = testing::test_pki();
  const std::string rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Type=\"http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin\" "
      "Target=\"/elsewhere/origin.psdsor\" Id=\"R9\"/></Relationships>";
  const auto package = dir.write(
      "p.dwfx", fixtures::DwfxBuilder()
                    .part("[Content_Types].xml",
                          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"CER\" ContentType=\"application/x-cert\"/></Types>")
                    .part("_rels/.rels", rels)
                    .build());
  // Without a separate output path the package itself is replaced, which is why it is read back
  // from the same path.
  ASSERT_TRUE(embed_opc_signature(package, "<Signature/>", pki.signer.certificate_der()).ok());
  const auto entries = entries_of(package);
  EXPECT_EQ(entry_named(entries, "_rels/.rels").data, rels);
  const std::string types = entry_named(entries, "[Content_Types].xml").data;
  EXPECT_NE(types.find("Extension=\"psdsor\""), std::string::npos);
  EXPECT_NE(types.find("Extension=\"psdsxs\""), std::string::npos);
  // Extensions in a package are compared without regard to case, so the CER entry already covers
  // cer, and only the other two Defaults are added.
  EXPECT_EQ(types.find("Extension=\"cer\""), std::string::npos);
}

// Two equal packages signed with the same certificate get different signature names, while the
// certificate part has the same name in both.
TEST(EmbedSignature, OneCertificateOneCertificatePartNewSignatureNames) {
  ScratchDir dir;
  const auto& pki = testing::test_pki();
  std::vector<std::string> names;
  for (const char* file : {"a.dwfx", "b.dwfx"}) {
    const auto package = dir.write(file, fixtures::signable_dwfx_package());
    ASSERT_TRUE(embed_opc_signature(package, "<Signature/>", pki.signer.certificate_der()).ok());
    const auto entries = entries_of(package);
    // Counted from the end, the certificate is last and the signature document third from last.
    // The list thus holds signature and certificate of the first package, then those of the
    // second, which is what the indexes below rely on.
    names.push_back(entries[entries.size() - 3].name);
    names.push_back(entries.back().name);
  }
  EXPECT_NE(names[0], names[2]);
  EXPECT_EQ(names[1], names[3]);
}

// Packages may contain only stored or deflated entries, so data packed with bzip2 or zstd is
// unpacked and deflated anew; stored entries come out deflated too.
TEST(EmbedSignature, OtherMethodsAreWrittenBackDeflated) {
  ScratchDir dir;
  const auto& pki = testing::test_pki();
  for (const auto method : {fixtures::ZipMethod::Bzip2, fixtures::ZipMethod::Zstd, fixtures::ZipMethod::Stored}) {
    const auto package = dir.write("m.dwfx", fixtures::signable_dwfx_package({.pages = 1, .method = method}));
    const auto before = entries_of(package);
    ASSERT_TRUE(embed_opc_signature(package, "<Signature/>", pki.signer.certificate_der()).ok());
    const auto after = entries_of(package);
    // Entries 0 and 1 are the content types and the root relationships, whose text embedding
    // changes. From entry 2 on the data must be the same.
    for (std::size_t i = 2; i < before.size(); ++i) {
      EXPECT_EQ(after[i].method, ZIP_CM_DEFLATE);
      EXPECT_EQ(after[i].data, before[i].data);
    }
  }
}

// Each case is judged from outside: by the kind of error, by whether the output exists, by its
// bytes, and by the listing of the folder before and after.
TEST(EmbedSignature, FailuresLeaveTheFilesAsTheyWere) {
  ScratchDir dir;
  const auto& pki = testing::test_pki();
  const auto not_zip = dir.write("not.dwfx", std::string_view("plain text"));
  const auto no_rels = dir.write("norels.dwfx", fixtures::DwfxBuilder().part("[Content_Types].xml", "<Types/>").build());
  const auto signed_once = make_signed_fixture(dir);
  const auto existing = dir.write("existing.dwfx", std::string_view("keep me"));
  struct Case {
    std::filesystem::path source, output;
    SignError::Kind kind;
    std::string message;
  };
  // The cases stop at different stages: a file that is no archive, a package without root
  // relationships, a source that does not exist, and a package that already has the signature
  // parts. The last is tried with an output that exists and with one that does not, since the
  // first must be kept and the second must not appear.
  const Case cases[] = {
      {not_zip, not_zip, SignError::Kind::Zip, ""},
      {no_rels, no_rels, SignError::Kind::OpcEmbed, "Erro ao embeber assinatura OPC: Não encontrado: _rels/.rels"},
      {dir.path() / "absent.dwfx", dir.path() / "absent.dwfx", SignError::Kind::Io, ""},
      // A second origin part is refused by the archive writer, after the copying has begun.
      {signed_once.signed_package, existing, SignError::Kind::Zip, ""},
      {signed_once.signed_package, dir.path() / "new.dwfx", SignError::Kind::Zip, ""},
  };
  for (const Case& c : cases) {
    const bool existed = std::filesystem::exists(c.output);
    const std::string before = existed ? read_file(c.output) : "";
    // directory_iterator promises no order, so the names are sorted to make two listings
    // comparable.
    const auto listing = [&] {
      std::vector<std::string> names;
      for (const auto& file : std::filesystem::directory_iterator(dir.path())) names.push_back(file.path().string());
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto files = listing();
    const auto embedded = embed_opc_signature(c.source, c.output, "<Signature/>", pki.signer.certificate_der());
    ASSERT_FALSE(embedded.ok()) << c.source;
    EXPECT_EQ(embedded.error().kind(), c.kind) << embedded.error().message();
    // An empty message in a row means that only the kind of error is compared.
    if (!c.message.empty()) {
      EXPECT_EQ(embedded.error().message(), c.message);
    }
    EXPECT_EQ(std::filesystem::exists(c.output), existed);
    if (existed) {
      EXPECT_EQ(read_file(c.output), before);
    }
    EXPECT_EQ(listing(), files) << "no temporary file is left behind";
  }
}

// The signer's error comes back unchanged, so the user reads about the PIN and not about the
// package. The output path did not exist before the call and must not exist after it.
TEST(SignPackage, AFailedSignerLeavesNothingAtTheOutput) {
  ScratchDir dir;
  const auto& pki = testing::test_pki();
  const auto package = dir.write("p.dwfx", fixtures::signable_dwfx_package());
  const auto output = dir.path() / "out.dwfx";
  const PackageSigning signing{package, output, testing::kFixtureSigningTime, std::nullopt,
                               pki.signer.certificate_der()};
  const auto signed_ok = sign_package(signing, [](const Sha256Digest&) -> Result<std::vector<std::uint8_t>, SignError> {
    return fail(SignError::of(SignError::Kind::WrongPin));
  });
  ASSERT_FALSE(signed_ok.ok());
  EXPECT_EQ(signed_ok.error().message(), "PIN inválido ou incorreto");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(PackageManifest, ListsEveryPartButTheContentTypesInArchiveOrder) {
  ScratchDir dir;
  const auto fixture = make_signed_fixture(dir);
  const auto parts = package_manifest(fixture.unsigned_package);
  ASSERT_TRUE(parts.ok()) << parts.error().message();
  const auto entries = entries_of(fixture.unsigned_package);
  ASSERT_EQ(parts->size(), entries.size() - 1);
  for (std::size_t i = 0; i < parts->size(); ++i) {
    // The content types come first in the archive and are not listed as a part, so part i is entry
    // i + 1. Its name gains the leading slash that part names have.
    const Entry& entry = entries[i + 1];
    const ManifestReference& part = (*parts)[i];
    EXPECT_EQ(part.part_name, "/" + entry.name);
    // The digest of a relationships part is taken over its transformed text and not its raw bytes,
    // so it cannot be compared this way; the test after this one covers it.
    if (entry.name.ends_with(".rels")) continue;
    EXPECT_EQ(part.digest_base64, base64_encode(sha256(entry.data))) << entry.name;
    EXPECT_TRUE(part.relationship_types.empty());
  }
  EXPECT_EQ((*parts)[0].part_name, "/_rels/.rels");
  EXPECT_EQ((*parts)[0].content_type, "application/vnd.openxmlformats-package.relationships+xml");
  EXPECT_EQ((*parts)[0].relationship_types,
            std::vector<std::string>{"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"});
  EXPECT_EQ((*parts)[1].content_type, "application/vnd.ms-package.xps-fixeddocumentsequence+xml");

  // The signed package must list the same parts: the signature's own parts are left out, and the
  // added origin relationship is not among the types covered. Otherwise embedding a signature
  // would invalidate it.
  const auto after = package_manifest(fixture.signed_package);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, *parts) << "embedding changes no digest";
}

// The canonical text is written out by hand: attributes in alphabetical order, TargetMode always
// given, no whitespace between elements and an end tag in place of the short form. One differing
// character would change the digest, so each of these details is fixed by the comparison.
TEST(PackageManifest, RelationshipDigestsMatchHandComputedGoldens) {
  ScratchDir dir;
  const auto package = dir.write("p.dwfx", fixtures::signable_dwfx_package({.pages = 2}));
  const auto parts = package_manifest(package);
  ASSERT_TRUE(parts.ok());
  const std::string ns = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const std::pair<std::string, std::string> goldens[] = {
      {"/_rels/.rels",
       ns + "<Relationship Id=\"rId1\" Target=\"FixedDocumentSequence.fdseq\" TargetMode=\"Internal\" "
            "Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\"></Relationship></Relationships>"},
      {"/Documents/1/_rels/FixedDocument.fdoc.rels",
       ns + "<Relationship Id=\"rId1\" Target=\"Pages/1.fpage\" TargetMode=\"Internal\" "
            "Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\"></Relationship>"
            "<Relationship Id=\"rId2\" Target=\"Pages/2.fpage\" TargetMode=\"Internal\" "
            "Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\"></Relationship></Relationships>"},
  };
  for (const auto& [name, canonical] : goldens) {
    const auto part = std::find_if(parts->begin(), parts->end(), [&](const auto& p) { return p.part_name == name; });
    ASSERT_NE(part, parts->end());
    EXPECT_EQ(part->digest_base64, base64_encode(sha256(canonical))) << name;
  }
}

// The input mixes what the transform has to level out: a namespace prefix, a comment, whitespace,
// text inside an element, a foreign attribute and Ids out of order.
TEST(RelationshipsTransform, SelectsByTypeSortsByIdAndDropsTheRest) {
  const std::string rels =
      "<?xml version=\"1.0\"?>\n<r:Relationships xmlns:r=\"http://schemas.openxmlformats.org/package/2006/relationships\""
      " xmlns:x=\"urn:x\">\n  <!-- note -->\n"
      "  <r:Relationship Id=\"b\" Type=\"urn:kept\" Target=\"/b\" TargetMode=\"External\" x:extra=\"1\"/>\n"
      "  <r:Relationship Id=\"A\" Type=\"urn:kept\" Target=\"/a&amp;b\">text</r:Relationship>\n"
      "  <r:Relationship Id=\"c\" Type=\"urn:dropped\" Target=\"/c\"/>\n"
      "  <r:Relationship Id=\"d\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
      "digital-signature/origin\" Target=\"/o\"/>\n</r:Relationships>";
  // Each type appears once, in the order first met, although two relationships have urn:kept. The
  // signature origin's type is left out, because embedding adds that relationship after the digest
  // is taken.
  EXPECT_EQ(signable_relationship_types(rels), (std::vector<std::string>{"urn:kept", "urn:dropped"}));
  // Relationship A now comes before b, and gets the default TargetMode of Internal because it had
  // none, while b keeps External. The relationship of the type not asked for is gone.
  EXPECT_EQ(transformed_relationships(rels, {"urn:kept"}),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"A\" Target=\"/a&amp;b\" TargetMode=\"Internal\" Type=\"urn:kept\"></Relationship>"
            "<Relationship Id=\"b\" Target=\"/b\" TargetMode=\"External\" Type=\"urn:kept\"></Relationship>"
            "</Relationships>");
  // With no types selected the empty root element remains, so there is still a text to digest.
  EXPECT_EQ(transformed_relationships(rels, {}),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>");
  // A root element outside the relationships namespace gives no result at all, and neither does a
  // document with a DOCTYPE.
  EXPECT_FALSE(transformed_relationships("<Relationships/>", {}).has_value());
  EXPECT_FALSE(transformed_relationships("<!DOCTYPE r [<!ENTITY e \"x\">]><Relationships xmlns=\"http://"
                                         "schemas.openxmlformats.org/package/2006/relationships\"/>", {})
                   .has_value());
}

// The content types here are an empty list, so nothing covers the pfb extension. The manifest
// states a type for each part it lists, so such a part stops the listing, and the error names it
// instead of leaving it silently unsigned.
TEST(PackageManifest, APartWithoutContentTypeIsRefused) {
  ScratchDir dir;
  const auto package = dir.write(
      "p.dwfx", fixtures::DwfxBuilder()
                    .part("[Content_Types].xml",
                          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")
                    .part("Documents/1/Resources/font.pfb", "x")
                    .build());
  const auto parts = package_manifest(package);
  ASSERT_FALSE(parts.ok());
  EXPECT_EQ(parts.error().message(),
            "Erro ao embeber assinatura OPC: parte sem tipo de conteúdo: /Documents/1/Resources/font.pfb");
}

}  // namespace
}  // namespace tavro::sign
