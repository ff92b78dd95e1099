/*
 * Drives the signature commands through the dispatcher, as a caller would, with JSON arguments in
 * and a JSON answer or an error text out. Some tests put documents with hand-made signatures
 * straight into the shared state; others sign a fixture package with a test key, write it to a
 * scratch folder and open or verify it from there. Summaries come from what the open document
 * stores, whereas verification goes back to the file on disk, and the trust anchors it uses come
 * from the settings in the state.
 */
#include <gtest/gtest.h>

#include "app/tests/dispatch_call.hpp"
#include "core/support/json.hpp"
#include "core/zip/zip_archive.hpp"
#include "sign/sign_package.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/signable_dwfx.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace tavro::app {
namespace {

using testing::call;

class SignCommands : public ::testing::Test {
 protected:
  // Declared before the dispatcher, which is built from it: members are initialised in order of
  // declaration. Tests reach into the same state to add documents or change settings between
  // commands.
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};

  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  OrderedJson json(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
    return OrderedJson::parse(answer.json);
  }
};

// The package signed by the test signer, beside it.
std::filesystem::path signed_copy(const fixtures::ScratchDir& dir, const std::filesystem::path& package,
                                  const fixtures::TestPki& pki) {
  const auto output = dir.path() / "signed.dwfx";
  const sign::PackageSigning signing{package, output, "2025-06-01T10:20:30Z", "Aprovado",
                                     pki.signer.certificate_der()};
  // The signing code receives the certificate and this callback but not the key itself: it hands
  // over a SHA-256 digest and gets the signature bytes or an error back.
  const auto signer = [&](const sign::Sha256Digest& digest) -> Result<std::vector<std::uint8_t>, sign::SignError> {
    return pki.signer.sign_sha256_digest(digest);
  };
  // A failure is recorded without ending the test, and the path is returned all the same.
  EXPECT_TRUE(sign::sign_package(signing, signer).ok());
  return output;
}

// The name of the one signature part of a package.
std::string part_name_of(const std::filesystem::path& package) {
  auto archive = ZipArchive::open_file(package);
  // Zip entries are named without a leading slash while the verification reports put one before
  // part names, hence the "/" added to the match. The search stops at the first match and gives an
  // empty string when there is none.
  for (const std::string& name : archive->names())
    if (name.ends_with(".psdsxs")) return "/" + name;
  return {};
}

Document with_signatures(std::vector<PackageSignature> signatures) {
  Document document;
  document.pages.emplace_back();
  document.signatures = std::move(signatures);
  return document;
}

TEST_F(SignCommands, SignatureInfoSummarisesTheFirstStoredSignatureOnly) {
  PackageSignature first;
  first.algorithm = "rsa-sha256";
  first.signer_name = "Ana";
  // The copy differs in the signer's name alone, so the name in the answer shows which of the two
  // was summarised.
  PackageSignature second = first;
  second.signer_name = "Rui";
  const std::string id = state->add_document(with_signatures({first, second}));
  // Compared as text so that the key order and the explicit nulls are checked too. The stored
  // signature has no reason of its own; the command supplies one because it is not marked as
  // verified.
  EXPECT_EQ(dump_json(json("get_signature_info", {{"docId", id}})),
            R"({"signer_name":"Ana","organization":null,"timestamp":null,"valid":false,)"
            R"("validity_reason":"Não verificada criptograficamente","cert_valid_from":null,)"
            R"("cert_valid_until":null,"algorithm":"rsa-sha256"})");

  first.verified = true;
  const OrderedJson verified = json("get_signature_info", {{"docId", state->add_document(with_signatures({first}))}});
  EXPECT_TRUE(verified["valid"].get<bool>());
  EXPECT_TRUE(verified["validity_reason"].is_null());

  // A document without signatures answers JSON null, which differs from an unknown document,
  // answered with an error.
  EXPECT_TRUE(json("get_signature_info", {{"docId", state->add_document(with_signatures({}))}}).is_null());
  const CommandAnswer missing = run("get_signature_info", {{"docId", "nenhum"}});
  EXPECT_EQ(missing.error, "Documento não encontrado");
}

TEST_F(SignCommands, APackageSignedHereOpensWithItsSignatureListed) {
  fixtures::ScratchDir dir;
  const auto pki = fixtures::make_test_pki("Maria Sousa");
  const auto package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
  const auto output = signed_copy(dir, package, pki);

  const std::string id = json("open_file", {{"path", output.string()}})["id"];
  const OrderedJson signatures = json("get_signatures", {{"docId", id}});
  ASSERT_EQ(signatures.size(), 1u);
  EXPECT_EQ(signatures[0]["signer_name"], "Maria Sousa");
  EXPECT_EQ(signatures[0]["organization"], "Gabinete de Projeto");
  EXPECT_EQ(signatures[0]["timestamp"], "2025-06-01T10:20:30Z");
  EXPECT_EQ(signatures[0]["cert_valid_from"], "2024-01-01T00:00:00Z");
  EXPECT_EQ(json("get_signature_info", {{"docId", id}})["signer_name"], "Maria Sousa");
}

TEST_F(SignCommands, VerifySignaturesReportsEachSignatureWithItsKeysInOrder) {
  fixtures::ScratchDir dir;
  const auto pki = fixtures::make_test_pki("Maria Sousa");
  const auto package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
  const auto output = signed_copy(dir, package, pki);

  const OrderedJson untrusted = json("verify_signatures", {{"filePath", output.string()}});
  ASSERT_EQ(untrusted.size(), 1u);
  // Before the test names an anchor folder the verdict is null, neither true nor false: the
  // signature was examined but its signer could not be tied to a trusted certificate.
  EXPECT_TRUE(untrusted[0]["valid"].is_null());
  std::vector<std::string> keys;
  for (const auto& item : untrusted[0].items()) keys.push_back(item.key());
  // Collected by iteration, so a key that is added, removed or moved fails the test.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "signature_id", "part_name", "valid", "reason", "signed_info_ok", "object_digest_ok",
                      "cert_valid_at_signing", "signing_time", "algorithm", "signer_name", "signer_organization",
                      "cert_valid_from", "cert_valid_until", "legacy_algorithm", "cert_version", "cert_serial_hex",
                      "cert_signature_algorithm", "cert_hash_algorithm", "issuer_common_name",
                      "issuer_organization", "public_key_algorithm", "public_key_bits"}));

  std::filesystem::create_directories(dir.path() / "anchors");
  dir.write("anchors/ca.pem", pki.ca.certificate_pem());
  // The lock lasts for this one statement and is released before the next command runs. That
  // command goes through the same dispatcher, so the new folder takes effect without rebuilding
  // anything.
  state->sign_settings().lock()->trust_anchor_folder = dir.path() / "anchors";
  const OrderedJson trusted = json("verify_signatures", {{"filePath", output.string()}});
  // The opening of the report is compared as text, which fixes the order and values of its first
  // nine keys. The part name is read from the archive rather than assumed.
  const std::string head = R"({"signature_id":"idSignature","part_name":")" + part_name_of(output) + R"(","valid":true,"reason":"Válida","signed_info_ok":true,)"
                           R"("object_digest_ok":true,"cert_valid_at_signing":true,"signing_time":"2025-06-01T10:20:30Z",)"
                           R"("algorithm":"RSA-SHA256")";
  EXPECT_TRUE(dump_json(trusted[0]).starts_with(head)) << dump_json(trusted[0]);
  EXPECT_EQ(trusted[0]["signer_name"], "Maria Sousa");
  EXPECT_EQ(trusted[0]["cert_version"], 3);
  EXPECT_EQ(trusted[0]["public_key_bits"], 2048);

  // An unsigned package is no error and gives an empty list. A file that is not a zip archive and
  // a path with no file each give an error with its own prefix.
  EXPECT_EQ(json("verify_signatures", {{"filePath", package.string()}}), OrderedJson::array());
  const auto pdf = dir.write("drawing.pdf", std::string_view("%PDF-1.7\n"));
  EXPECT_TRUE(run("verify_signatures", {{"filePath", pdf.string()}}).error.starts_with("Erro ao ler/escrever ZIP: "));
  EXPECT_TRUE(run("verify_signatures", {{"filePath", (dir.path() / "none.dwfx").string()}})
                  .error.starts_with("Erro de I/O: "));
}

TEST_F(SignCommands, ADocumentIsVerifiedFromTheFileItWasReadFromUntilThatFileChanges) {
  fixtures::ScratchDir dir;
  const auto pki = fixtures::make_test_pki("Maria Sousa");
  const auto output = signed_copy(dir, dir.write("plans.dwfx", fixtures::signable_dwfx_package()), pki);
  const std::string doc_id = json("open_file", {{"path", output.string()}})["id"];
  const OrderedJson listed = json("get_signatures", {{"docId", doc_id}});
  ASSERT_EQ(listed.size(), 1u);
  const OrderedJson reports = json("verify_signatures", {{"docId", doc_id}});
  ASSERT_EQ(reports.size(), 1u);
  // The same part name in both answers ties the verification report to the signature listed when
  // the document was opened.
  EXPECT_EQ(reports[0]["part_name"], listed[0]["part_name"]);

  // Another package renamed over the path (here an unsigned one) cannot lend its verdict.
  const auto other = dir.write("other.dwfx", fixtures::signable_dwfx_package());
  // The rename replaces the file at the path the document was read from, while the document itself
  // stays open under its id.
  std::filesystem::rename(other, output);
  EXPECT_EQ(run("verify_signatures", {{"docId", doc_id}}).error,
            "Erro de I/O: o ficheiro mudou desde que foi aberto; abra-o de novo para o verificar");
  EXPECT_EQ(run("verify_signatures", {{"docId", "nenhum"}}).error, "Documento não encontrado");
}

}  // namespace
}  // namespace tavro::app
