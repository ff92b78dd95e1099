#include <gtest/gtest.h>

#include "app/tests/dispatch_call.hpp"
#include "core/support/json.hpp"
#include "sign/sign_package.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/signable_dwfx.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace tavro::app {
namespace {

using testing::call;

class SignCommands : public ::testing::Test {
 protected:
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};

  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  OrderedJson json(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
    return OrderedJson::parse(answer.json);
  }
};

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
  PackageSignature second = first;
  second.signer_name = "Rui";
  const std::string id = state->add_document(with_signatures({first, second}));
  EXPECT_EQ(dump_json(json("get_signature_info", {{"docId", id}})),
            R"({"signer_name":"Ana","organization":null,"timestamp":null,"valid":false,)"
            R"("validity_reason":"Não verificada criptograficamente","cert_valid_from":null,)"
            R"("cert_valid_until":null,"algorithm":"rsa-sha256"})");

  first.verified = true;
  const OrderedJson verified = json("get_signature_info", {{"docId", state->add_document(with_signatures({first}))}});
  EXPECT_TRUE(verified["valid"].get<bool>());
  EXPECT_TRUE(verified["validity_reason"].is_null());

  EXPECT_TRUE(json("get_signature_info", {{"docId", state->add_document(with_signatures({}))}}).is_null());
  const CommandAnswer missing = run("get_signature_info", {{"docId", "nenhum"}});
  EXPECT_EQ(missing.error, "Documento não encontrado");
}

TEST_F(SignCommands, APackageSignedHereOpensWithItsSignatureListed) {
  fixtures::ScratchDir dir;
  const auto pki = fixtures::make_test_pki("Maria Sousa");
  const auto package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
  const auto output = dir.path() / "signed.dwfx";
  const sign::PackageSigning signing{package, output, "2025-06-01T10:20:30Z", "Aprovado",
                                     pki.signer.certificate_der()};
  const auto signer = [&](const sign::Sha256Digest& digest) -> Result<std::vector<std::uint8_t>, sign::SignError> {
    return pki.signer.sign_sha256_digest(digest);
  };
  ASSERT_TRUE(sign::sign_package(signing, signer).ok());

  const std::string id = json("open_file", {{"path", output.string()}})["id"];
  const OrderedJson signatures = json("get_signatures", {{"docId", id}});
  ASSERT_EQ(signatures.size(), 1u);
  EXPECT_EQ(signatures[0]["signer_name"], "Maria Sousa");
  EXPECT_EQ(signatures[0]["organization"], "Gabinete de Projeto");
  EXPECT_EQ(signatures[0]["timestamp"], "2025-06-01T10:20:30Z");
  EXPECT_EQ(signatures[0]["cert_valid_from"], "2024-01-01T00:00:00Z");
  EXPECT_EQ(json("get_signature_info", {{"docId", id}})["signer_name"], "Maria Sousa");
}

}  // namespace
}  // namespace tavro::app
