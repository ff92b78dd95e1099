/*
 * Builds signed packages for tests and runs outside programs on them. make_signed_fixture writes
 * an unsigned package and signs it with a test identity. xmlsec_report unpacks a package's parts
 * and signature document and hands them to xmlsec1 through run_command. Helpers that cannot
 * deliver a result throw runtime_error, which ends the calling test with the message.
 */
#include "sign/tests/signing_fixture.hpp"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"
#include "sign/opc/package_manifest.hpp"

namespace tavro::sign::testing {

// The returned signer holds a reference, so the identity must outlive it.
DigestSigner key_signer(const fixtures::TestIdentity& identity) {
  return [&identity](const Sha256Digest& digest) -> Result<std::vector<std::uint8_t>, SignError> {
    return identity.sign_sha256_digest(digest);
  };
}

// Built on the first call and then shared for the rest of the process, so all callers see the same
// keys and certificates.
const fixtures::TestPki& test_pki() {
  static const fixtures::TestPki pki = fixtures::make_test_pki();
  return pki;
}

// Both file names are fixed, so each fixture needs its own scratch directory.
SignedFixture make_signed_fixture(const fixtures::ScratchDir& dir, const fixtures::SignableDwfxSpec& spec,
                                  const std::optional<std::string>& reason) {
  SignedFixture fixture;
  fixture.unsigned_package = dir.write("plans.dwfx", fixtures::signable_dwfx_package(spec));
  fixture.signed_package = dir.path() / "plans-signed.dwfx";
  // The certificate and the signing key must come from the same identity, or the signature would
  // not verify against the embedded certificate.
  const PackageSigning signing{fixture.unsigned_package, fixture.signed_package, kFixtureSigningTime, reason,
                               fixture.pki.signer.certificate_der()};
  auto signed_ok = sign_package(signing, key_signer(fixture.pki.signer));
  if (!signed_ok) throw std::runtime_error(signed_ok.error().message());
  return fixture;
}

CommandOutput run_command(const std::string& command) {
  CommandOutput output;
  // Error output is merged into the same pipe, so text also holds the messages of a failing
  // program. In a pipeline the redirection applies to the last command only.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.text.append(buffer.data(), got);
  // pclose waits for the child and gives its wait status, which is 0 only after a normal exit with
  // code 0.
  output.succeeded = pclose(pipe) == 0;
  return output;
}

// The lookup is a shell builtin and works here because popen runs its command through a shell.
bool have_program(const std::string& name) { return run_command("command -v " + name).succeeded; }

std::string signature_document_of(const std::filesystem::path& package) {
  auto archive = ZipArchive::open_file(package);
  if (!archive) throw std::runtime_error(archive.error().message());
  for (std::size_t i = 0; i < archive->size(); ++i) {
    // The part is found by its extension, and the first match is returned even if the package
    // holds several.
    if (!archive->name(i).ends_with(".psdsxs")) continue;
    auto bytes = archive->read(i);
    if (!bytes) throw std::runtime_error(bytes.error().message());
    return text_of(*bytes);
  }
  throw std::runtime_error("no signature part");
}

namespace {

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added, and the string reopened: it's becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  // Part names contain slashes, so the folders have to exist before the file can be opened.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string xmlsec_report(const fixtures::ScratchDir& dir, const std::filesystem::path& package,
                          const fixtures::TestIdentity& ca) {
  const auto parts = package_manifest(package);
  if (!parts) throw std::runtime_error(parts.error().message());
  auto archive = ZipArchive::open_file(package);
  if (!archive) throw std::runtime_error(archive.error().message());
  write_file(dir.path() / "ca.pem", ca.certificate_pem());
  std::string command = "xmlsec1 --verify --print-debug --trusted-pem " + shell_quote((dir.path() / "ca.pem").string());
  for (const ManifestReference& part : *parts) {
    // Part names start with a slash but archive entries do not. Dropping it also keeps the path
    // below relative, since joining an absolute path would discard the scratch directory.
    const auto bytes = archive->read(part.part_name.substr(1));
    if (!bytes) throw std::runtime_error(bytes.error().message());
    const auto file = dir.path() / "parts" / part.part_name.substr(1);
    write_file(file, text_of(*bytes));
    // The mapped address must equal the manifest's reference URI, content type included, for
    // xmlsec1 to read the extracted file in its place.
    command += " --url-map:" + shell_quote(part.part_name + "?ContentType=" + part.content_type) + " " +
               shell_quote(file.string());
  }
  write_file(dir.path() / "signature.xml", signature_document_of(package));
  // Only the text is returned, so callers must read the verdict from the report itself.
  return run_command(command + " " + shell_quote((dir.path() / "signature.xml").string())).text;
}

}  // namespace tavro::sign::testing
