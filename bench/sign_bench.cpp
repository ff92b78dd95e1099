/*
 * Times signing, listing and verifying a 100 MiB package, with xmlsec1 run over extracted parts
 * for comparison. large_package() makes the shared input and keys on first use;
 * thrice_signed_package() and hostile_signature_package() write further packages into the same
 * scratch directory. The benchmarks finish their set-up before the timed loop. Those that work in
 * this process reset the peak mark just before the loop and report it after, while the xmlsec1
 * ones read the figure that /usr/bin/time left in a file.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"
#include "peak_memory.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/pkcs11_sign/card_signing.hpp"
#include "sign/sign_package.hpp"
#include "sign/verify/verify_package.hpp"
#include "core/zip/zip_writer.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/signable_dwfx.hpp"
#include "tools/fixtures/softhsm_token.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace {

namespace fixtures = tavro::fixtures;
namespace sign = tavro::sign;

// 100 shifted left by 20 is 104,857,600 bytes, so the rates below count MiB-sized units, not
// decimal megabytes.
constexpr std::size_t kPackageBytes = 100u << 20;

// A 100 MB package (one incompressible scan image and two sheets) with a signer, made once.
struct LargePackage {
  // Must stay the first member: members are initialised in the order declared, and package's
  // initialiser writes its file through dir.
  fixtures::ScratchDir dir;
  fixtures::TestPki pki = fixtures::make_test_pki();
  std::filesystem::path package = dir.write("large.dwfx", fixtures::signable_dwfx_package({.resource_bytes = kPackageBytes}));
};

// The function static is built by the first caller and then shared, so a run that selects no
// benchmark needing the package doesn't pay for making it. Callers fetch it before their timed
// loop.
LargePackage& large_package() {
  static LargePackage instance;
  return instance;
}

// The commands go through a shell, where single quotes keep spaces and $ in a path literal. The
// path must hold no single quote of its own, which would end the quoting.
std::string quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Writes the package's Manifest parts under folder; answers xmlsec1's --url-map options for them, by
// URI with its content-type query or without.
std::string extract_parts(const std::filesystem::path& package, const std::filesystem::path& folder, bool with_query) {
  const auto parts = sign::package_manifest(package);
  auto archive = tavro::ZipArchive::open_file(package);
  std::string maps;
  for (const auto& part : *parts) {
    // Part names start with a slash and zip entry names don't. The slash has to go for the path as
    // well, since joining an absolute path to folder would replace folder: "/a/b.png" becomes
    // folder/a/b.png.
    const auto file = folder / part.part_name.substr(1);
    std::filesystem::create_directories(file.parent_path());
    const auto bytes = archive->read(part.part_name.substr(1));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                static_cast<std::streamsize>(bytes->size()));
    // With the query, "/a/b.png" of type image/png maps '/a/b.png?ContentType=image/png' to its
    // file. The quotes also stop the shell from treating the question mark as a wildcard.
    maps += " --url-map:'" + part.part_name + (with_query ? "?ContentType=" + part.content_type : "") + "' " +
            quote(file);
  }
  return maps;
}

// The peak memory /usr/bin/time wrote, in MiB.
double peak_mib(const std::filesystem::path& file) {
  // The file holds KiB, so 204800 gives 200. A file that is missing or doesn't start with a number
  // gives 0.
  std::ifstream peak(file);
  double kib = 0;
  peak >> kib;
  return kib / 1024;
}

void BM_SignPackage100MB(benchmark::State& state) {
  LargePackage& large = large_package();
  const sign::PackageSigning signing{large.package, large.dir.path() / "signed.dwfx", "2025-06-01T10:20:30Z",
                                     "Aprovado", large.pki.signer.certificate_der()};
  // sign_package is handed no key, only this callback, which turns a SHA-256 digest into signature
  // bytes or an error.
  const auto signer = [&](const sign::Sha256Digest& digest) -> tavro::Result<std::vector<std::uint8_t>, sign::SignError> {
    return large.pki.signer.sign_sha256_digest(digest);
  };
  // Comes after large_package(), so that the peak of building the package isn't counted. Memory
  // still resident at this point is, because the mark restarts from the current size and not from
  // zero.
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    if (!sign::sign_package(signing, signer)) state.SkipWithError("signing failed");
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  // Three iterations count 3 x 104,857,600 = 314,572,800 bytes, from which the library works out
  // the rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
// A fixed count keeps the run short; otherwise the library would choose how often to repeat the
// 100 MiB job.
BENCHMARK(BM_SignPackage100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with the card's key on a SoftHSM2 token: module load, login, signing and finalize included.
void BM_SignPackageWithCard100MB(benchmark::State& state) {
  // Checked before large_package(), so a machine without the token skips at once and doesn't build
  // the package first.
  const fixtures::TestCards* cards = fixtures::test_cards();
  if (!cards) {
    state.SkipWithError("SoftHSM2 is not installed");
    return;
  }
  LargePackage& large = large_package();
  const sign::CardSettings card{{cards->card.module}, cards->card.label};
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    auto prepared = sign::prepare_signature(large.package, "2025-06-01T10:20:30Z", "Aprovado");
    // A failed preparation passes its error on as the signature's, so the one check below covers
    // both steps, and prepared->parts is read only once both have succeeded.
    auto signature = prepared ? sign::sign_digest_with_card(card, cards->card.pin, prepared->signed_info_digest)
                              : tavro::fail(prepared.error());
    if (!signature) {
      state.SkipWithError("card signing failed");
      return;
    }
    // The package, time and text repeat what prepare_signature was given. The certificate is the
    // one returned with the card's signature, not the one in large.pki.
    const sign::PackageSigning signing{large.package, large.dir.path() / "card-signed.dwfx", "2025-06-01T10:20:30Z",
                                       "Aprovado", signature->certificate_der};
    if (!sign::embed_prepared_signature(signing, prepared->parts, signature->value)) state.SkipWithError("embedding failed");
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
BENCHMARK(BM_SignPackageWithCard100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackageManifest100MB(benchmark::State& state) {
  LargePackage& large = large_package();
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    auto parts = sign::package_manifest(large.package);
    if (!parts) state.SkipWithError("listing failed");
    // Keeps the compiler from dropping a listing whose result is otherwise used only for its
    // success.
    benchmark::DoNotOptimize(parts);
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  // Rated against the whole package size, as signing is, so that the two rates can be read side by
  // side.
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
BENCHMARK(BM_PackageManifest100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// xmlsec1 signing a detached signature over the same parts, extracted to files beforehand; its peak
// memory is its own process's.
void BM_Xmlsec1SignDetached100MB(benchmark::State& state) {
  // The shell's command -v exits with a non-zero status when xmlsec1 isn't on the path, which
  // skips the benchmark before anything is extracted.
  if (std::system("command -v xmlsec1 >/dev/null 2>&1") != 0) {
    state.SkipWithError("xmlsec1 is not installed");
    return;
  }
  LargePackage& large = large_package();
  const auto folder = large.dir.path() / "xmlsec";
  // The template below refers to parts by their bare names, so the maps must be without the
  // content-type query. This call also creates folder, which the files written next need.
  const std::string maps = extract_parts(large.package, folder, false);
  std::string references;
  const auto parts = sign::package_manifest(large.package);
  for (const auto& part : *parts) {
    // The empty DigestValue, like the empty SignatureValue below, is a slot that xmlsec1 fills in
    // while signing.
    references += "<Reference URI=\"" + part.part_name +
                  "\"><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>";
  }
  // The stream is a temporary, closed at the end of the statement, so the template is complete on
  // disk before xmlsec1 opens it.
  std::ofstream(folder / "template.xml")
      << "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
         "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
      << references << "</SignedInfo><SignatureValue/></Signature>";
  std::ofstream(folder / "key.pem") << large.pki.signer.private_key_pem();
  // The full path picks the time program over a shell's built-in of that name, which may lack
  // these options. %M is the peak resident size in KiB, and -o puts it in a file, out of reach of
  // the redirection to /dev/null.
  const std::string command = "/usr/bin/time -f %M -o " + quote(folder / "peak.txt") + " xmlsec1 --sign --privkey-pem " +
                              quote(folder / "key.pem") + maps + " --output " + quote(folder / "signed.xml") + " " +
                              quote(folder / "template.xml") + " >/dev/null 2>&1";
  for (auto _ : state) {
    // The timing covers starting the shell, time and xmlsec1, and reading the part files, as well
    // as the signing itself.
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmlsec1 --sign failed");
  }
  // Each run overwrites peak.txt, so this is the peak of the last iteration, not the highest of
  // the three.
  state.counters["xmlsec1_peak_MiB"] = peak_mib(folder / "peak.txt");
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
BENCHMARK(BM_Xmlsec1SignDetached100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The large package signed once, then given two more copies of that signature part, each named by
// the signature origin as the first is.
const std::filesystem::path& thrice_signed_package() {
  // The lambda runs once, on the first call; later callers get the path of the file already
  // written. It has no benchmark state to report an error to, so a failed signing or write aborts.
  static const std::filesystem::path path = [] {
    LargePackage& large = large_package();
    const auto once = large.dir.path() / "once.dwfx";
    const sign::PackageSigning signing{large.package, once, "2025-06-01T10:20:30Z", "Aprovado",
                                       large.pki.signer.certificate_der()};
    const auto signed_ok = sign::sign_package(signing, [&](const sign::Sha256Digest& digest)
                                                  -> tavro::Result<std::vector<std::uint8_t>, sign::SignError> {
      return large.pki.signer.sign_sha256_digest(digest);
    });
    if (!signed_ok) std::abort();
    auto archive = tavro::ZipArchive::open_file(once);
    tavro::ZipWriter writer;
    std::vector<std::uint8_t> signature;
    // The signature is found in a pass of its own, because the copies are added after the other
    // entries and need its bytes whole. They stay byte for byte the same as the first, so they
    // should verify just as it does.
    for (std::size_t i = 0; i < archive->size(); ++i)
      if (archive->name(i).ends_with(".psdsxs")) signature = *archive->read(i);
    for (std::size_t i = 0; i < archive->size(); ++i) {
      auto bytes = archive->read(i);
      // The origin's relationships are the one entry that changes; the others are copied under
      // their names and in their order.
      if (archive->name(i).ends_with("origin.psdsor.rels")) {
        std::string rels = tavro::text_of(*bytes);
        // The closing tag is searched for anew for each copy, as the previous insertion has moved
        // it. The first round adds the target xml-signature/copy1.psdsxs with the Id Rcopy1; the
        // Ids must differ within one relationships part.
        for (const char* copy : {"copy1", "copy2"})
          rels.insert(rels.find("</Relationships>"),
                      std::string("<Relationship Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                                  "digital-signature/signature\" Target=\"xml-signature/") +
                          copy + ".psdsxs\" Id=\"R" + copy + "\"/>");
        *bytes = std::vector<std::uint8_t>(rels.begin(), rels.end());
      }
      if (!writer.add_stored(archive->name(i), *bytes)) std::abort();
    }
    // These names must agree with the relationship targets inserted above, which are relative to
    // the origin's folder, package/services/digital-signature.
    for (const char* copy : {"copy1", "copy2"})
      if (!writer.add_stored(std::string("package/services/digital-signature/xml-signature/") + copy + ".psdsxs",
                             signature))
        std::abort();
    const auto thrice = large.dir.path() / "thrice.dwfx";
    if (!writer.finish_to_file(thrice)) std::abort();
    return thrice;
  }();
  return path;
}

void BM_VerifyPackage100MBThreeSignatures(benchmark::State& state) {
  LargePackage& large = large_package();
  // The first call signs and rewrites the package, so it has to come before the peak is reset.
  const auto& package = thrice_signed_package();
  const auto anchors = large.dir.path() / "anchors";
  std::filesystem::create_directories(anchors);
  // The signer's CA has to be in the folder before TrustAnchors::load reads it, since the loop
  // accepts nothing but Valid.
  large.dir.write("anchors/ca.pem", large.pki.ca.certificate_pem());
  const auto trust = sign::TrustAnchors::load(anchors);
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    auto results = sign::verify_package_signatures(package, trust);
    if (!results || results->size() != 3) state.SkipWithError("verification failed");
    for (const auto& result : *results)
      if (result.status.kind != sign::VerificationStatus::Kind::Valid) state.SkipWithError(result.status.reason.c_str());
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  // The package counts once for each signature: 3 x 104,857,600 bytes over 3 iterations is
  // 943,718,400.
  state.SetBytesProcessed(static_cast<std::int64_t>(3 * kPackageBytes * state.iterations()));
}
BENCHMARK(BM_VerifyPackage100MBThreeSignatures)->Unit(benchmark::kMillisecond)->Iterations(3);

// A signed package with a second, hostile signature part of 16 MiB: a million elements that parse but
// make no signature. It must come out Indeterminate, in well under a second.
const std::filesystem::path& hostile_signature_package() {
  static const std::filesystem::path path = [] {
    LargePackage& large = large_package();
    const auto signed_once = large.dir.path() / "small-signed.dwfx";
    // Made with the fixture's default sizes, so that the time measured is that of the hostile part
    // and not of a large package.
    const auto small = large.dir.write("small.dwfx", fixtures::signable_dwfx_package());
    const sign::PackageSigning signing{small, signed_once, "2025-06-01T10:20:30Z", std::nullopt,
                                       large.pki.signer.certificate_der()};
    const auto signed_ok = sign::sign_package(signing, [&](const sign::Sha256Digest& digest)
                                                  -> tavro::Result<std::vector<std::uint8_t>, sign::SignError> {
      return large.pki.signer.sign_sha256_digest(digest);
    });
    if (!signed_ok) std::abort();
    // The Reference names "#o", and every outer Object added below carries that same Id. The 64
    // bytes held back keep the part under 16 MiB: the loop can end at most at 16,777,151 + 42 =
    // 16,777,193 bytes, and the closing tag's 12 make 16,777,205, which is 11 short of 16,777,216.
    std::string hostile = "<Signature><SignedInfo><Reference URI=\"#o\"></Reference></SignedInfo>";
    while (hostile.size() < (16u << 20) - 64) hostile += "<Object Id=\"o\"><Object>x</Object></Object>";
    hostile += "</Signature>";
    auto archive = tavro::ZipArchive::open_file(signed_once);
    tavro::ZipWriter writer;
    for (std::size_t i = 0; i < archive->size(); ++i)
      if (!writer.add_deflated(archive->name(i), *archive->read(i), 6)) std::abort();
    // Added last, so that its result is expected second. No relationship is written for it, and
    // the benchmark counts on the verifier reporting it all the same.
    if (!writer.add_deflated("package/services/digital-signature/xml-signature/hostile.psdsxs", tavro::bytes_of(hostile), 6))
      std::abort();
    const auto path = large.dir.path() / "hostile.dwfx";
    if (!writer.finish_to_file(path)) std::abort();
    return path;
  }();
  return path;
}

void BM_VerifyHostileSignaturePart16MB(benchmark::State& state) {
  const auto& package = hostile_signature_package();
  const auto trust = sign::TrustAnchors::load(std::nullopt, false);
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    // Only the hostile part's status is checked. The genuine signature just has to be present as
    // the first result, whatever its status is with no anchor folder given.
    auto results = sign::verify_package_signatures(package, trust);
    if (!results || results->size() != 2 ||
        (*results)[1].status.kind != sign::VerificationStatus::Kind::Indeterminate)
      state.SkipWithError("the hostile part was not Indeterminate");
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}
BENCHMARK(BM_VerifyHostileSignaturePart16MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// xmlsec1 verifying the one signature, its Manifest parts extracted to files beforehand.
void BM_Xmlsec1VerifyOne100MB(benchmark::State& state) {
  if (std::system("command -v xmlsec1 >/dev/null 2>&1") != 0) {
    state.SkipWithError("xmlsec1 is not installed");
    return;
  }
  LargePackage& large = large_package();
  const auto& package = thrice_signed_package();
  const auto folder = large.dir.path() / "xmlsec-verify";
  // Here the query is needed, as the references in the package's own signature carry the content
  // type in their URI.
  const std::string maps = extract_parts(package, folder, true);
  auto archive = tavro::ZipArchive::open_file(package);
  std::vector<std::uint8_t> signature;
  // copy1 is as good as the original, having the same bytes, and its name matches just one entry.
  for (std::size_t i = 0; i < archive->size(); ++i)
    if (archive->name(i).ends_with("copy1.psdsxs")) signature = *archive->read(i);
  std::ofstream(folder / "signature.xml", std::ios::binary)
      .write(reinterpret_cast<const char*>(signature.data()), static_cast<std::streamsize>(signature.size()));
  std::ofstream(folder / "ca.pem") << large.pki.ca.certificate_pem();
  const std::string command = "/usr/bin/time -f %M -o " + quote(folder / "peak.txt") + " xmlsec1 --verify --trusted-pem " +
                              quote(folder / "ca.pem") + maps + " " + quote(folder / "signature.xml") + " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmlsec1 --verify failed");
  }
  state.counters["xmlsec1_peak_MiB"] = peak_mib(folder / "peak.txt");
  // Counts the package once, for one signature, where the three-signature benchmark counts it
  // three times, so both rates are per signature checked.
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
BENCHMARK(BM_Xmlsec1VerifyOne100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
