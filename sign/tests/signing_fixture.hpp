#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sign/sign_package.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/signable_dwfx.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace tavro::sign::testing {

// Signs with the identity's OpenSSL key, as a card or the mobile-key service would.
DigestSigner key_signer(const fixtures::TestIdentity& identity);

// One test CA and signer for the whole run; RSA keys are slow to make.
const fixtures::TestPki& test_pki();

// A writer-like package and the same package signed by a test signer.
struct SignedFixture {
  fixtures::TestPki pki = test_pki();
  std::filesystem::path unsigned_package;
  std::filesystem::path signed_package;
};
SignedFixture make_signed_fixture(const fixtures::ScratchDir& dir, const fixtures::SignableDwfxSpec& spec = {},
                                  const std::optional<std::string>& reason = "Aprovado para obra");

inline constexpr const char* kFixtureSigningTime = "2025-06-01T10:20:30Z";

// The standard output of a command, and whether it exited with status 0.
struct CommandOutput {
  std::string text;
  bool succeeded = false;
};
CommandOutput run_command(const std::string& command);
bool have_program(const std::string& name);

// The one signature document of a signed package.
std::string signature_document_of(const std::filesystem::path& package);

// xmlsec1's report (--print-debug) on the package's signature, with every Manifest URI mapped to the
// part's bytes written under dir and the CA as the trusted root.
std::string xmlsec_report(const fixtures::ScratchDir& dir, const std::filesystem::path& package,
                          const fixtures::TestIdentity& ca);

}  // namespace tavro::sign::testing
