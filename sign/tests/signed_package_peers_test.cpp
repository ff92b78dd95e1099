/*
 * Checks a freshly signed package against other readers: xmlsec1 for the signature and its part
 * references, mutool for rendering, and the program's own open_drawing for pages and signature
 * details. Each test builds its package with make_signed_fixture in its own scratch directory. The
 * checks with outside programs depend on those being installed.
 */
#include <iostream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "core/loader/open_drawing.hpp"
#include "sign/tests/signing_fixture.hpp"
#include "tools/fixtures/ci_requirement.hpp"

namespace tavro::sign {
namespace {

using testing::make_signed_fixture;
using testing::run_command;

// Each Manifest reference xmlsec1 reports, by URI, with its status.
std::map<std::string, std::string> manifest_statuses(const std::string& report) {
  std::map<std::string, std::string> statuses;
  // The report is cut at the manifest heading so that references listed before it are not counted.
  // Without that heading, substr throws and the test fails.
  const std::string manifest = report.substr(report.find("== Manifest References List:"));
  // A status counts only when its URI is on the very next line. A URI reported twice would keep
  // its last status.
  const std::regex reference("== Status: (\\w+)\\n== URI: \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), reference); it != std::sregex_iterator(); ++it)
    statuses[(*it)[2]] = (*it)[1];
  return statuses;
}

TEST(SignedPackagePeers, Xmlsec1AcceptsSignedInfoAndEveryPartReference) {
  if (!testing::have_program("xmlsec1")) SKIP_OR_FAIL_UNDER_CI("xmlsec1 is not installed");
  fixtures::ScratchDir dir;
  const auto fixture = make_signed_fixture(dir);
  const std::string report = testing::xmlsec_report(dir, fixture.signed_package, fixture.pki.ca);
  // OK must start a line of its own, either the first or a later one, so that the letters inside
  // other output do not count.
  ASSERT_TRUE(report.starts_with("OK\n") || report.find("\nOK\n") != std::string::npos) << report;
  EXPECT_NE(report.find("SignedInfo References (ok/all): 1/1"), std::string::npos) << report;
  const auto statuses = manifest_statuses(report);
  // The exact count keeps the loop below from passing on an empty or partial list.
  ASSERT_EQ(statuses.size(), 8u) << report;
  for (const auto& [uri, status] : statuses) {
    // xmlsec1 selects relationships only by source id, so it cannot check the by-type transform.
    if (uri.find(".rels?") != std::string::npos) continue;
    EXPECT_EQ(status, "succeeded") << uri;
  }
}

TEST(SignedPackagePeers, SignedPackageStillRendersAndListsItsSignature) {
  fixtures::ScratchDir dir;
  const auto fixture = make_signed_fixture(dir);
  if (testing::have_program("mutool")) {
    // The copy has an .xps name because mutool goes by the file extension to choose a format.
    const auto xps = dir.path() / "signed.xps";
    std::filesystem::copy_file(fixture.signed_package, xps);
    const auto drawn = run_command("mutool draw -q -F png -o " + (dir.path() / "page%d.png").string() + " " + xps.string());
    EXPECT_TRUE(drawn.succeeded) << drawn.text;
    // The %d in the output name is replaced by the page number, counted from 1, so two pages give
    // these two files.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "page1.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "page2.png"));
  }
  const auto document = open_drawing(fixture.signed_package);
  ASSERT_TRUE(document.ok()) << document.error().message();
  EXPECT_EQ(document->pages.size(), 2u);
  ASSERT_EQ(document->signatures.size(), 1u);
  EXPECT_EQ(document->signatures[0].signer_name, "Ana Silva");
  EXPECT_EQ(document->signatures[0].signing_time, testing::kFixtureSigningTime);
  EXPECT_EQ(document->signatures[0].algorithm, "rsa-sha256");
}

}  // namespace
}  // namespace tavro::sign
