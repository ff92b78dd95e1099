#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <regex>

#include "app/shell/loopback/loopback_host.hpp"
#include "app/shell/tests/plain_http.hpp"

namespace tavro::shell {
namespace {

using testing::plain_http;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The host over a one-page asset table and a stand-in dispatcher that knows "get_page_names".
class LoopbackHostTest : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "loopback-test-key-01";
  static constexpr const char* kControl = "control-token";

  void SetUp() override {
    std::string page = "<!doctype html><html><head><title>Zelbo Tavro 2D</title></head><body></body></html>";
    packed_.resize(BrotliEncoderMaxCompressedSize(page.size()) + 16);
    std::size_t size = packed_.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, page.size(),
                          reinterpret_cast<const std::uint8_t*>(page.data()), &size, packed_.data());
    packed_.resize(size);
    table_.push_back({"/index.html", packed_, page.size(), ""});
    host_ = std::make_unique<LoopbackHost>(make_shell_config(table_), kKey, kControl,
                                           [](std::string_view name, std::string_view, app::AnswerHandler done) {
                                             if (name != "get_page_names") return false;
                                             done(app::CommandAnswer::of_json("[]"));
                                             return true;
                                           });
    auto url = host_->start();
    ASSERT_TRUE(url) << url.error();
    url_ = *url;
    origin_ = url_.substr(0, url_.size() - 1);
    std::smatch token;
    std::string served = plain_http("GET", url_).body;
    ASSERT_TRUE(std::regex_search(served, token, std::regex("page\\.js\\?w=([0-9a-f-]+)")));
    window_token_ = token[1];
  }

  testing::PlainResponse ipc(const std::string& name, const std::string& body, Headers headers) {
    return plain_http("POST", url_ + "__ipc/" + name, headers, body);
  }
  Headers page_headers() { return {{"Origin", origin_}, {"X-Tavro-Key", kKey}, {"X-Tavro-Window", window_token_}}; }

  std::vector<std::uint8_t> packed_;
  std::vector<EmbeddedAsset> table_;
  std::unique_ptr<LoopbackHost> host_;
  std::string url_, origin_, window_token_;
};

TEST_F(LoopbackHostTest, ServesThePageWithTheBridgeFirstAndItsPolicy) {
  auto page = plain_http("GET", url_ + "any/route");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<head><script src=\"/__tavro/page.js?w="), std::string::npos);
  auto script = plain_http("GET", url_ + "__tavro/page.js?w=" + window_token_);
  EXPECT_NE(script.body.find(std::string("const key = \"") + kKey + "\""), std::string::npos);
  EXPECT_NE(script.body.find("const pollEvents = true;"), std::string::npos);
  EXPECT_EQ(plain_http("GET", url_ + "__tavro/page.js", {{"Sec-Fetch-Site", "cross-site"}}).status, 403);
}

TEST_F(LoopbackHostTest, RefusesOtherHostsOriginsAndMissingKeys) {
  EXPECT_EQ(plain_http("GET", url_, {{"Host", "attacker.example"}}).status, 403);
  EXPECT_EQ(ipc("get_page_names", "{}", {{"X-Tavro-Key", kKey}}).status, 403);
  EXPECT_EQ(ipc("get_page_names", "{}", {{"Origin", "http://attacker.example"}, {"X-Tavro-Key", kKey}}).status, 403);
  auto keyless = ipc("get_page_names", "{}", {{"Origin", origin_}});
  EXPECT_EQ(keyless.status, 403);
  EXPECT_EQ(keyless.body, "invoke key missing or wrong");
  auto answered = ipc("get_page_names", "{}", page_headers());
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body, "[]");
}

TEST_F(LoopbackHostTest, WindowLabelComesFromTheHostsToken) {
  EXPECT_EQ(ipc("app%7Cversion", "{}", page_headers()).body, "\"1.1.0\"");
  Headers forged = page_headers();
  forged.back().second = "main";  // a page naming its window is not a token
  auto refused = ipc("app%7Cversion", "{}", forged);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "app|version not allowed for window ");
}

TEST_F(LoopbackHostTest, ControlScriptsDialogsAndEvents) {
  EXPECT_EQ(plain_http("POST", url_ + "__control/dialog", {}, R"({"answers":["/tmp/a.dwfx"]})").status, 403);
  EXPECT_EQ(plain_http("POST", url_ + "__control/dialog", {{"X-Tavro-Control", kControl}, {"Origin", origin_}},
                       R"({"answers":["/tmp/a.dwfx"]})").status,
            403);
  Headers control{{"X-Tavro-Control", kControl}};
  EXPECT_EQ(plain_http("POST", url_ + "__control/dialog", control, R"({"answers":["/tmp/a.dwfx"]})").status, 200);
  EXPECT_EQ(ipc("dialog%7Copen", R"({"options":{}})", page_headers()).body, "\"/tmp/a.dwfx\"");
  EXPECT_EQ(ipc("dialog%7Copen", R"({"options":{}})", page_headers()).body, "null");  // nothing scripted: cancelled

  EXPECT_EQ(ipc("shell%7Copen", R"({"path":"https://quelb.pt/"})", page_headers()).status, 200);
  EXPECT_EQ(ipc("shell%7Copen", R"({"path":"file:///etc/passwd"})", page_headers()).status, 400);
  plain_http("POST", url_ + "__control/emit", control, R"({"event":"drag-drop","payload":{"paths":["/x.dwf"]}})");
  auto events = ipc("__events", "{}", page_headers());
  EXPECT_EQ(events.body, R"([{"event":"drag-drop","payload":{"paths":["/x.dwf"]}}])");

  // The HTTP client answers only what was scripted; nothing leaves the machine.
  const std::string telemetry = "https://api.quelb.pt/api/tavro2d/v1/telemetry";
  auto fetch = [&] {
    auto rid = ipc("http%7Cfetch", R"({"method":"POST","url":")" + telemetry + R"(","body":"e30="})", page_headers());
    return ipc("http%7Cfetch_send", R"({"rid":)" + rid.body + "}", page_headers());
  };
  auto offline = fetch();
  EXPECT_EQ(offline.status, 400);
  EXPECT_EQ(offline.body, "no network in the loopback host: " + telemetry);
  plain_http("POST", url_ + "__control/http", control, R"({"url":")" + telemetry + R"(","status":202,"body":"{}"})");
  EXPECT_EQ(Json::parse(fetch().body)["status"], 202);

  Json log = Json::parse(plain_http("GET", url_ + "__control/log", control).body);
  EXPECT_EQ(log["shellOpen"], Json::array({"https://quelb.pt/"}));
  ASSERT_EQ(log["http"].size(), 2u);
  EXPECT_EQ(log["http"][1]["body"], "{}");
  EXPECT_EQ(log["dialogs"].size(), 2u);
}

}  // namespace
}  // namespace tavro::shell
