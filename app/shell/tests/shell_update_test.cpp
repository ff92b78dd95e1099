/*
 * Checks the update path from signature parsing to the started installer without a network: a fake
 * transport answers the requests and a test signer makes keys and signatures. The first tests take
 * the signature check and the version comparison alone. The fixture then joins them in an Updater:
 * check turns the service's answer into an offer, download fetches and verifies the file, and
 * install verifies again before it calls the installer runner. The runner returns a waiter, and
 * further installs are refused until that waiter has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/shell/core/minisign.hpp"
#include "app/shell/core/updater.hpp"
#include "app/shell/core/version_order.hpp"
#include "app/shell/tests/fake_http_transport.hpp"
#include "app/shell/tests/minisign_test_signer.hpp"
#include "core/support/base64.hpp"

namespace tavro::shell {
namespace {

using testing::FakeHttpTransport;
using testing::MinisignTestSigner;
using testing::ok_text;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A signature file with one line replaced, still base64 as a whole.
std::string with_line(const std::string& base64_file, std::size_t index, const std::string& line) {
  // The result is used unchecked, so callers must pass valid base64.
  auto decoded = base64_decode(base64_file);
  std::string file(decoded->begin(), decoded->end());
  std::vector<std::string> lines;
  // Every line, the last one too, must end in a newline: otherwise find gives npos, end + 1 wraps
  // to 0 and the loop starts over. For "a\nb\n" the lines start at 0 and 2, and at = 4 ends it.
  for (std::size_t at = 0, end; at < file.size(); at = end + 1) {
    end = file.find('\n', at);
    lines.push_back(file.substr(at, end - at));
  }
  lines[index] = line;
  std::string rebuilt;
  for (const std::string& text : lines) rebuilt += text + "\n";
  return base64_encode(bytes_of(rebuilt));
}

TEST(ShellMinisign, GoodFileVerifiesAndTamperingDoesNot) {
  MinisignTestSigner signer;
  auto key = parse_minisign_public_key(signer.public_key_file());
  ASSERT_TRUE(key) << key.error();
  std::vector<std::uint8_t> file = bytes_of("installer bytes " + std::string(4096, 'z'));

  // Minisign signs either a hash of the file or the file itself; both forms must verify, and both
  // must notice a changed byte.
  for (bool prehashed : {true, false}) {
    std::string signature = signer.sign(file, prehashed);
    EXPECT_TRUE(verify_minisign(*key, signature, file)) << prehashed;

    std::vector<std::uint8_t> tampered = file;
    // Byte 100 lies among the 'z' characters, which start at 16. Flipping one bit keeps the
    // length, so only the content can give the change away.
    tampered[100] ^= 1;
    auto refused = verify_minisign(*key, signature, tampered);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "signature does not match the file");
  }

  std::string signature = signer.sign(file);
  auto comment = verify_minisign(*key, with_line(signature, 2, "trusted comment: timestamp:1\tfile:other.bin"), file);
  ASSERT_FALSE(comment);
  EXPECT_EQ(comment.error(), "trusted comment signature does not match");

  MinisignTestSigner stranger;
  auto other_key = parse_minisign_public_key(stranger.public_key_file());
  EXPECT_FALSE(verify_minisign(*other_key, signature, file));
  EXPECT_FALSE(verify_minisign(*key, "not base64 at all!", file));
  EXPECT_FALSE(verify_minisign(*key, "", file));
}

TEST(ShellMinisign, PublicKeySettingHasTheMinisignShape) {
  // 152 base64 characters carry 112 to 114 bytes.
  EXPECT_EQ(MinisignTestSigner().public_key_file().size(), 152u);
  EXPECT_FALSE(parse_minisign_public_key("dW50cnVzdGVk"));
  EXPECT_FALSE(parse_minisign_public_key(""));
}

TEST(ShellVersionOrder, ComparesDottedVersions) {
  EXPECT_EQ(compare_versions("1.2.0", "1.1.0"), 1);
  // Parts compare as numbers: as text, "1.10.0" would sort before "1.9.9".
  EXPECT_EQ(compare_versions("1.10.0", "1.9.9"), 1);
  // A leading "v" is ignored and a missing part counts as 0.
  EXPECT_EQ(compare_versions("v1.1.0", "1.1"), 0);
  EXPECT_EQ(compare_versions("1.1.0", "1.1.1"), -1);
  // A pre-release sorts below its release, while build metadata after "+" does not count.
  EXPECT_EQ(compare_versions("1.2.0-beta.1", "1.2.0"), -1);
  EXPECT_EQ(compare_versions("1.2.0+build.7", "1.2.0"), 0);
  // Text that is no version gives no result, which differs from the 0 of equal versions.
  EXPECT_FALSE(compare_versions("latest", "1.1.0"));
  EXPECT_FALSE(compare_versions("1..0", "1.1.0"));
}

class ShellUpdater : public ::testing::Test {
 protected:
  // The endpoint template of the settings, filled in with the target, architecture and version
  // that make() passes.
  static constexpr const char* kEndpoint = "https://updates.quelb.pt/api/tavro2d/v1/update/linux/x86_64/1.1.0?channel=stable";

  ShellUpdater() {
    settings_.endpoint = "https://updates.quelb.pt/api/tavro2d/v1/update/{{target}}/{{arch}}/{{current_version}}?channel=stable";
    settings_.public_key = signer_.public_key_file();
    settings_.install_mode = "passive";
  }
  // The default installer only notes its call, and its waiter returns at once. It captures the
  // fixture, so the updater must not outlive the test.
  Updater make(InstallerRunner installer = nullptr) {
    if (!installer) installer = [this](const std::filesystem::path& file, const std::string& mode) -> Result<WaitForInstaller, std::string> {
      installed_.push_back(file.string() + " " + mode);
      return WaitForInstaller([] {});
    };
    return Updater(settings_, "1.1.0", "linux", "x86_64", transport_, installer);
  }
  // An offer of version whose file was signed as signed_version (by default the same).
  UpdateOffer offer(const std::string& version, const std::vector<std::uint8_t>& file, std::string signed_version = "") {
    if (signed_version.empty()) signed_version = version;
    // The trusted comment carries the signed version, so a test can sign one version and offer
    // another with both signatures still valid.
    return UpdateOffer{version, "1.1.0", "", "", "https://downloads.quelb.pt/tavro2d.bin",
                       signer_.sign(file, true, MinisignTestSigner::trusted_comment_for(signed_version)), {}};
  }

  MinisignTestSigner signer_;
  UpdaterSettings settings_;
  std::shared_ptr<FakeHttpTransport> transport_ = std::make_shared<FakeHttpTransport>();
  // One "path mode" entry for each call of the default installer; a refused install must add none.
  std::vector<std::string> installed_;
};

TEST_F(ShellUpdater, OffersOnlyNewerVersionsFromTheService) {
  Updater updater = make();
  EXPECT_EQ(updater.check_url(), kEndpoint);
  transport_->answer(kEndpoint, ok_text(R"({"version":"1.2.0","notes":"## Novo","pub_date":"2026-01-01",
      "platforms":{"linux-x86_64":{"url":"https://downloads.quelb.pt/t.bin","signature":"c2ln"}}})"));
  auto offer = updater.check();
  ASSERT_TRUE(offer) << offer.error();
  // Two layers: the outer result tells whether the answer could be read, the inner optional
  // whether it holds an update.
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ((*offer)->version, "1.2.0");
  EXPECT_EQ((*offer)->notes, "## Novo");
  EXPECT_EQ((*offer)->url, "https://downloads.quelb.pt/t.bin");

  // These answers use the flat form, without "platforms". The same version and an older one are
  // read without error but offer nothing.
  for (const char* older : {R"({"version":"1.1.0","url":"https://d.quelb.pt/x","signature":"c2ln"})",
                            R"({"version":"1.0.9","url":"https://d.quelb.pt/x","signature":"c2ln"})"}) {
    auto none = updater.read_answer(ok_text(older));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value()) << older;
  }
  EXPECT_FALSE(updater.read_answer(HttpResponse{204, "", {}, {}})->has_value());
  // 2.0.0 would be new enough, so it is the plain http download address that makes this an error.
  EXPECT_FALSE(updater.read_answer(ok_text(R"({"version":"2.0.0","url":"http://d.quelb.pt/x","signature":"c2ln"})")));
  EXPECT_FALSE(updater.read_answer(ok_text("not json")));
  EXPECT_FALSE(updater.read_answer(HttpResponse{500, "", {}, {}}));
}

TEST_F(ShellUpdater, InstallsOnlyVerifiedDownloads) {
  Updater updater = make();
  std::vector<std::uint8_t> file = bytes_of("new installer");
  UpdateOffer good = offer("1.2.0", file);
  transport_->answer(good.url, HttpResponse{200, "", {}, file});
  std::size_t total = 0, received = 0;
  bool finished = false;
  // The callbacks get the total size once known, the size of each received part, and the end.
  // Parts are added up because a download may come in several.
  auto downloaded = updater.download(good, {[&](std::size_t t) { total = t; }, [&](std::size_t p) { received += p; },
                                            [&] { finished = true; }});
  ASSERT_TRUE(downloaded) << downloaded.error();
  EXPECT_EQ(total, file.size());
  EXPECT_EQ(received, file.size());
  EXPECT_TRUE(finished);
  ASSERT_TRUE(updater.install(good, *downloaded));
  ASSERT_EQ(installed_.size(), 1u);
  EXPECT_NE(installed_[0].find(" passive"), std::string::npos);

  std::vector<std::uint8_t> tampered = bytes_of("evil installer");
  // Replaces the earlier answer for the same address, while the offer keeps the signature of the
  // good file.
  transport_->answer(good.url, HttpResponse{200, "", {}, tampered});
  auto refused = updater.download(good, {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("update signature refused"), std::string::npos);
  // The bytes go straight to install here, past download, which shows that install does its own
  // verification.
  EXPECT_FALSE(updater.install(good, tampered));
  EXPECT_EQ(installed_.size(), 1u);
}

TEST_F(ShellUpdater, RefusesAnOlderSignedInstallerUnderANewerLabel) {
  Updater updater = make();
  std::vector<std::uint8_t> old_installer = bytes_of("installer of 1.1.5");
  // Both versions are newer than the running 1.1.0, so the downgrade rule alone would let this
  // through; only comparing the signed version with the offered one stops it.
  UpdateOffer replayed = offer("1.3.0", old_installer, "1.1.5");
  transport_->answer(replayed.url, HttpResponse{200, "", {}, old_installer});
  auto downloaded = updater.download(replayed, {});
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error(), "update signature refused: signed version '1.1.5' is not the offered 1.3.0");
  EXPECT_FALSE(updater.install(replayed, old_installer));
  UpdateOffer unlabelled = replayed;
  // A valid signature whose comment names no version is refused as well.
  unlabelled.signature = signer_.sign(old_installer, true, "timestamp:1700000000\tfile:update.bin");
  EXPECT_FALSE(updater.install(unlabelled, old_installer));
  EXPECT_TRUE(installed_.empty());
}

// One install at a time, from the check until the installer has ended; then its folder is gone.
TEST_F(ShellUpdater, RefusesDowngradesAndASecondInstallUntilTheInstallerEnds) {
  std::vector<std::uint8_t> file = bytes_of("installer");
  std::promise<void> release;
  // A shared future can be copied into each waiter. Once released, later waits return at once, so
  // the second install ends by itself.
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::filesystem::path> folders;
  Updater updater = make([&](const std::filesystem::path& written, const std::string&) -> Result<WaitForInstaller, std::string> {
    folders.push_back(written.parent_path());
    return WaitForInstaller([released] { released.wait(); });
  });
  auto downgrade = updater.install(offer("1.0.0", file), file);
  ASSERT_FALSE(downgrade);
  EXPECT_EQ(downgrade.error(), "refusing to install version 1.0.0 over 1.1.0");
  EXPECT_FALSE(updater.install(offer("1.1.0", file), file));

  UpdateOffer good = offer("1.2.0", file);
  // Returns while the waiter is still blocked: install does not wait for the installer to end.
  ASSERT_TRUE(updater.install(good, file));
  auto second = updater.install(good, file);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "an install is already running");
  // One folder shows that neither the two refused versions nor the second attempt reached the
  // installer.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(folders[0] / "installer"));

  release.set_value();
  // Starts as a failure only to give the variable a value; the loop replaces it before it is read.
  Result<Unit, std::string> next = fail(std::string());
  while (!(next = updater.install(good, file))) {  // until the waiter has seen the installer end
    ASSERT_EQ(next.error(), "an install is already running");
    std::this_thread::yield();
  }
  // The folder must already be gone when the next install is accepted, so cleaning up comes before
  // the updater is free again.
  EXPECT_FALSE(std::filesystem::exists(folders[0]));
  ASSERT_EQ(folders.size(), 2u);
  while (std::filesystem::exists(folders[1])) std::this_thread::yield();
}

}  // namespace
}  // namespace tavro::shell
