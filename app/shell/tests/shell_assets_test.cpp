/*
 * Checks how embedded files are found, unpacked and labelled for the page. The fixture's add()
 * compresses files into an in-memory table that serve_asset() searches; the hashing of inline
 * scripts and the choice of content type are tested on their own, without the table.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <deque>
#include <string>
#include <vector>

#include "app/shell/assets/inline_script_hashes.hpp"
#include "app/shell/core/asset_server.hpp"
#include "app/shell/core/content_type.hpp"

namespace tavro::shell {
namespace {

// A table of small files, compressed the way the embedding step does.
class AssetTableFixture : public ::testing::Test {
 protected:
  void add(std::string path, const std::string& bytes, std::string hashes = "") {
    std::vector<std::uint8_t>& packed = storage_.emplace_back(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
    // On entry size is the room in the buffer, and on return the number of bytes written, to which
    // the buffer is then cut.
    std::size_t size = packed.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, packed.data());
    packed.resize(size);
    paths_.push_back(std::move(path));
    hashes_.push_back(std::move(hashes));
    // The size given here is that of the unpacked file, not of the packed bytes. The strings come
    // from the deques, because the parameters have been moved from.
    entries_.push_back({paths_.back(), packed, bytes.size(), hashes_.back()});
  }
  // Folds both outcomes into one string, the path of the entry found or "error: " and the message,
  // so that a single comparison checks either.
  std::string served(std::string_view request) {
    auto asset = serve_asset(entries_, request);
    return asset ? asset->path : "error: " + asset.error();
  }

  // A deque leaves its elements in place when it grows at the end, so whatever an entry refers to
  // stays valid through later add() calls. In a vector the strings would move.
  std::deque<std::vector<std::uint8_t>> storage_;
  std::deque<std::string> paths_, hashes_;
  std::vector<EmbeddedAsset> entries_;
};

TEST_F(AssetTableFixture, LookupGoesExactThenHtmlThenIndexThenThePage) {
  add("/index.html", "<html>page</html>");
  add("/config.json", "{}");
  add("/about.html", "about");
  add("/docs/index.html", "docs");
  add("/_app/immutable/entry/app.js", "js");
  struct Case {
    const char* request;
    const char* entry;
  };
  // "/about" has no exact entry and finds "/about.html"; "/docs" has neither and finds
  // "/docs/index.html". The query "?x=1" plays no part in the lookup. A path that matches nothing,
  // "/../../etc/passwd" included, gets the page and never a file from outside the table.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/config.json", "/config.json"},
      {"/config.json?x=1", "/config.json"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/_app/immutable/entry/app.js", "/_app/immutable/entry/app.js"},
      {"/viewer/anything", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(served(c.request), c.entry) << c.request;
}

TEST_F(AssetTableFixture, WithoutThePageAMissingFileIsAnError) {
  add("/config.json", "{}");
  // The last fallback, the page itself, is missing as well. The message names the file asked for
  // without its leading slash, and "/" is reported as index.html.
  EXPECT_EQ(served("/missing.js"), "error: asset not found: missing.js");
  EXPECT_EQ(served("/"), "error: asset not found: index.html");
}

TEST_F(AssetTableFixture, ServesDecompressedBytesWithTypeAndPolicy) {
  // The 5000 equal characters pack into very few bytes, so serving the packed form or stopping
  // early would not match.
  std::string page = "<!doctype html><title>Zelbo Tavro 2D</title>" + std::string(5000, 'x');
  add("/index.html", page, "'sha256-abc='");
  auto asset = serve_asset(entries_, "/");
  ASSERT_TRUE(asset);
  EXPECT_EQ(std::string(asset->body.begin(), asset->body.end()), page);
  EXPECT_EQ(asset->content_type, "text/html; charset=utf-8");
  const std::string& policy = asset->content_security_policy;
  EXPECT_NE(policy.find("default-src 'self'"), std::string::npos);
  // The hashes stored with the entry must follow 'self' in script-src, or the browser would block
  // the page's inline scripts.
  EXPECT_NE(policy.find("script-src 'self' 'sha256-abc='"), std::string::npos);
  EXPECT_NE(policy.find("img-src 'self' data: blob:"), std::string::npos);
  EXPECT_NE(policy.find("font-src 'self' data: blob:"), std::string::npos);
  // Finding no "http" rules out both http and https sources anywhere in the policy.
  EXPECT_EQ(policy.find("http"), std::string::npos);
}

TEST_F(AssetTableFixture, DamagedEntryIsAnErrorNotGarbage) {
  add("/index.html", "<html>page</html>");
  entries_[0].size += 10;  // the table promises more bytes than the stream holds
  auto asset = serve_asset(entries_, "/");
  ASSERT_FALSE(asset);
  EXPECT_EQ(asset.error(), "asset is damaged: /index.html");
}

TEST(ShellInlineScripts, EachInlineScriptIsAllowedByItsHashAndExternalOnesAreNot) {
  std::string page =
      "<!doctype html><head><script>window.__hideSplash = () => {};</script>"
      "<script type=\"module\" crossorigin src=\"/_app/immutable/entry/app.js\"></script>"
      "<SCRIPT type=\"text/javascript\">\n  console.log(1);\n</SCRIPT></head><body></body>";
  // The first and third scripts give a hash each, in page order and parted by a space; the second
  // has a src and gives none. The upper-case tag counts like the others. Browsers hash the exact
  // text between the tags, so the line breaks in the third script matter.
  EXPECT_EQ(inline_script_hashes(page),
            "'sha256-t3kPH7vGkUNhvRlw+VhwW4He43+cobJ9mfs6eUpGMO8=' 'sha256-qqiIhY1d8ppfg3y9ks7YLRAr2MAgjsE5jMqRnDhK/Q4='");
  // A src marks a script as external whether it is quoted or not, and also when it stands behind a
  // data-src.
  EXPECT_EQ(inline_script_hashes("<html><script src='/a.js'></script><script data-src=x src=/b.js></script></html>"), "");
  EXPECT_EQ(inline_script_hashes("<script>unterminated"), "");
}

TEST(ShellContentType, FollowsTheKindOfFile) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/_app/immutable/assets/index.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/_app/immutable/entry/start.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/config.json"), "application/json");
  EXPECT_EQ(content_type_for("/fonts/inter.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("/LICENSE"), "application/octet-stream");
  // The ending is looked for in the last path segment only, so the ".js" of the folder does not
  // count and the file gets the same default as "/LICENSE".
  EXPECT_EQ(content_type_for("/dir.js/file"), "application/octet-stream");
}

}  // namespace
}  // namespace tavro::shell
