#include "sign/tests/signing_fixture.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>

#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::sign::testing {

DigestSigner key_signer(const fixtures::TestIdentity& identity) {
  return [&identity](const Sha256Digest& digest) -> Result<std::vector<std::uint8_t>, SignError> {
    return identity.sign_sha256_digest(digest);
  };
}

const fixtures::TestPki& test_pki() {
  static const fixtures::TestPki pki = fixtures::make_test_pki();
  return pki;
}

SignedFixture make_signed_fixture(const fixtures::ScratchDir& dir, const fixtures::SignableDwfxSpec& spec,
                                  const std::optional<std::string>& reason) {
  SignedFixture fixture;
  fixture.unsigned_package = dir.write("plans.dwfx", fixtures::signable_dwfx_package(spec));
  fixture.signed_package = dir.path() / "plans-signed.dwfx";
  const PackageSigning signing{fixture.unsigned_package, fixture.signed_package, kFixtureSigningTime, reason,
                               fixture.pki.signer.certificate_der()};
  auto signed_ok = sign_package(signing, key_signer(fixture.pki.signer));
  if (!signed_ok) throw std::runtime_error(signed_ok.error().message());
  return fixture;
}

CommandOutput run_command(const std::string& command) {
  CommandOutput output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.text.append(buffer.data(), got);
  output.succeeded = pclose(pipe) == 0;
  return output;
}

bool have_program(const std::string& name) { return run_command("command -v " + name).succeeded; }

std::string signature_document_of(const std::filesystem::path& package) {
  auto archive = ZipArchive::open_file(package);
  if (!archive) throw std::runtime_error(archive.error().message());
  for (std::size_t i = 0; i < archive->size(); ++i) {
    if (!archive->name(i).ends_with(".psdsxs")) continue;
    auto bytes = archive->read(i);
    if (!bytes) throw std::runtime_error(bytes.error().message());
    return text_of(*bytes);
  }
  throw std::runtime_error("no signature part");
}

}  // namespace tavro::sign::testing
