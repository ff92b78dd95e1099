#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"
#include "peak_memory.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/sign_package.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/signable_dwfx.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace {

namespace fixtures = tavro::fixtures;
namespace sign = tavro::sign;

constexpr std::size_t kPackageBytes = 100u << 20;

// A 100 MB package (one incompressible scan image and two sheets) with a signer, made once.
struct LargePackage {
  fixtures::ScratchDir dir;
  fixtures::TestPki pki = fixtures::make_test_pki();
  std::filesystem::path package = dir.write("large.dwfx", fixtures::signable_dwfx_package({.resource_bytes = kPackageBytes}));
};

LargePackage& large_package() {
  static LargePackage instance;
  return instance;
}

std::string quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void BM_SignPackage100MB(benchmark::State& state) {
  LargePackage& large = large_package();
  const sign::PackageSigning signing{large.package, large.dir.path() / "signed.dwfx", "2025-06-01T10:20:30Z",
                                     "Aprovado", large.pki.signer.certificate_der()};
  const auto signer = [&](const sign::Sha256Digest& digest) -> tavro::Result<std::vector<std::uint8_t>, sign::SignError> {
    return large.pki.signer.sign_sha256_digest(digest);
  };
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    if (!sign::sign_package(signing, signer)) state.SkipWithError("signing failed");
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
BENCHMARK(BM_SignPackage100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackageManifest100MB(benchmark::State& state) {
  LargePackage& large = large_package();
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    auto parts = sign::package_manifest(large.package);
    if (!parts) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(parts);
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
BENCHMARK(BM_PackageManifest100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// xmlsec1 signing a detached signature over the same parts, extracted to files beforehand; its peak
// memory is its own process's.
void BM_Xmlsec1SignDetached100MB(benchmark::State& state) {
  if (std::system("command -v xmlsec1 >/dev/null 2>&1") != 0) {
    state.SkipWithError("xmlsec1 is not installed");
    return;
  }
  LargePackage& large = large_package();
  const auto parts = sign::package_manifest(large.package);
  auto archive = tavro::ZipArchive::open_file(large.package);
  const auto folder = large.dir.path() / "xmlsec";
  std::string maps;
  std::string references;
  for (const auto& part : *parts) {
    const auto file = folder / part.part_name.substr(1);
    std::filesystem::create_directories(file.parent_path());
    const auto bytes = archive->read(part.part_name.substr(1));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                static_cast<std::streamsize>(bytes->size()));
    maps += " --url-map:'" + part.part_name + "' " + quote(file);
    references += "<Reference URI=\"" + part.part_name +
                  "\"><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>";
  }
  std::ofstream(folder / "template.xml")
      << "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
         "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
      << references << "</SignedInfo><SignatureValue/></Signature>";
  std::ofstream(folder / "key.pem") << large.pki.signer.private_key_pem();
  const std::string command = "/usr/bin/time -f %M -o " + quote(folder / "peak.txt") + " xmlsec1 --sign --privkey-pem " +
                              quote(folder / "key.pem") + maps + " --output " + quote(folder / "signed.xml") + " " +
                              quote(folder / "template.xml") + " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmlsec1 --sign failed");
  }
  std::ifstream peak(folder / "peak.txt");
  double kib = 0;
  peak >> kib;
  state.counters["xmlsec1_peak_MiB"] = kib / 1024;
  state.SetBytesProcessed(static_cast<std::int64_t>(kPackageBytes * state.iterations()));
}
BENCHMARK(BM_Xmlsec1SignDetached100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
