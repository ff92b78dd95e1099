/*
 * Gives signing tests one fixture that holds the whole round trip: open an unsigned package, run
 * commands on it, then inspect what was written. A test calls open_document first, which fills
 * doc_id for later commands. The output is then checked on disk, either as raw signature text or
 * through the verifier, without going back through the dispatcher.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/dispatch_call.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/json.hpp"
#include "core/zip/zip_archive.hpp"
#include "sign/verify/verify_package.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/signable_dwfx.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace tavro::app::testing {

// A dispatcher over its own state, a scratch folder and an open document to sign.
class SignFlow : public ::testing::Test {
 protected:
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};
  fixtures::ScratchDir dir;
  std::string doc_id;

  void open_document() {
    const auto package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
    doc_id = json("open_file", {{"path", package.string()}})["id"];
  }
  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  OrderedJson json(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
    // An answer of another kind gives a null value instead of being parsed, so the recorded
    // failure keeps the command's error text.
    return answer.kind == CommandAnswer::Kind::Json ? OrderedJson::parse(answer.json) : OrderedJson();
  }
  // The files of the scratch folder, hidden temporary ones included.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted for comparison. Subfolders
    // are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The text of the package's signature part.
  static std::string signature_document(const std::filesystem::path& package) {
    auto archive = ZipArchive::open_file(package);
    EXPECT_TRUE(archive.ok());
    // When the archive did not open, the loop is skipped and the result is empty text.
    for (std::size_t i = 0; archive && i < archive->size(); ++i) {
      if (!archive->name(i).ends_with(".psdsxs")) continue;
      auto bytes = archive->read(i);
      return bytes ? text_of(*bytes) : std::string();
    }
    return {};
  }
  // The package's one signature as this verifier judges it with the CA trusted.
  sign::SignatureVerification verified(const std::filesystem::path& package, const fixtures::TestIdentity& ca) {
    // The folder stays in the scratch directory, so files() lists "anchors" after this has run.
    const auto anchors = dir.path() / "anchors";
    std::filesystem::create_directories(anchors);
    dir.write("anchors/ca.pem", ca.certificate_pem());
    auto reports = sign::verify_package_signatures(package, sign::TrustAnchors::load(anchors, false));
    EXPECT_TRUE(reports.ok());
    EXPECT_EQ(reports->size(), 1u);
    return reports->empty() ? sign::SignatureVerification{} : reports->front();
  }
};

}  // namespace tavro::app::testing
