#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <regex>
#include <thread>

#include "app/shell/loopback/loopback_host.hpp"
#include "app/shell/tests/plain_http.hpp"

namespace tavro::shell {
namespace {

using testing::plain_http;
using Headers = std::vector<std::pair<std::string, std::string>>;

// A JSON string of a few megabytes, written in pieces as a large sheet's SVG is.
constexpr std::size_t kPiecedPieces = 300;
std::string pieced_piece(std::size_t index) { return std::string(10'000 + index, static_cast<char>('a' + index % 26)); }

// The host over a one-page asset table and a stand-in dispatcher that knows "get_page_names", and
// "get_page_svg", whose answer comes in pieces.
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
                                             if (name == "get_page_svg") {
                                               done(app::CommandAnswer::of_json_pieces([](const auto& piece) {
                                                 piece("\"");
                                                 for (std::size_t i = 0; i < kPiecedPieces; ++i) piece(pieced_piece(i));
                                                 piece("\"");
                                               }));
                                               return true;
                                             }
                                             if (name != "get_page_names") return false;
                                             done(app::CommandAnswer::of_json("[]"));
                                             return true;
                                           });
    auto url = host_->start();
    ASSERT_TRUE(url) << url.error();
    url_ = *url;
    origin_ = url_.substr(0, url_.size() - 1);
    auto launch = host_->new_launch_url();
    ASSERT_TRUE(launch) << launch.error();
    launch_ = *launch;
    window_token_ = bridge_token(plain_http("GET", launch_).body);
    ASSERT_FALSE(window_token_.empty());
    ASSERT_EQ(plain_http("GET", url_ + "__tavro/page.js?w=" + window_token_).status, 200);  // as the page does
  }

  static std::string bridge_token(const std::string& page) {
    std::smatch token;
    return std::regex_search(page, token, std::regex("page\\.js\\?w=([0-9a-f-]+)")) ? token[1].str() : "";
  }

  testing::PlainResponse ipc(const std::string& name, const std::string& body, Headers headers) {
    return plain_http("POST", url_ + "__ipc/" + name, headers, body);
  }
  Headers page_headers() { return {{"Origin", origin_}, {"X-Tavro-Key", kKey}, {"X-Tavro-Window", window_token_}}; }

  std::vector<std::uint8_t> packed_;
  std::vector<EmbeddedAsset> table_;
  std::unique_ptr<LoopbackHost> host_;
  std::string url_, origin_, launch_, window_token_;
};

TEST_F(LoopbackHostTest, ServesThePageWithTheBridgeFirstAndItsPolicy) {
  auto launch = host_->new_launch_url();
  ASSERT_TRUE(launch);
  auto page = plain_http("GET", *launch);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<head><script src=\"/__tavro/page.js?w="), std::string::npos);
  auto script = plain_http("GET", url_ + "__tavro/page.js?w=" + bridge_token(page.body));
  EXPECT_NE(script.body.find(std::string("const key = \"") + kKey + "\""), std::string::npos);
  EXPECT_NE(script.body.find("const pollEvents = true;"), std::string::npos);
  EXPECT_EQ(plain_http("GET", url_ + "__tavro/page.js", {{"Sec-Fetch-Site", "cross-site"}}).status, 403);
}

// Another local process, browser fetch headers and Origin set by hand or not, gets neither a window
// token nor the key; a launch address and the bridge it leads to are each given once.
TEST_F(LoopbackHostTest, OnlyTheHarnessLaunchGetsTheKey) {
  const Headers browser_like{{"Origin", origin_}, {"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "script"}};
  for (const std::string& address : {url_, url_ + "any/route", url_ + "?window=main", launch_}) {
    auto page = plain_http("GET", address, browser_like);
    EXPECT_EQ(page.status, 200) << address;
    EXPECT_EQ(bridge_token(page.body), "") << address;
    EXPECT_EQ(page.body.find(kKey), std::string::npos);
  }
  for (const std::string& token : {window_token_, std::string("0"), std::string()}) {
    auto script = plain_http("GET", url_ + "__tavro/page.js?w=" + token, browser_like);
    EXPECT_EQ(script.status, 403) << token;
    EXPECT_EQ(script.body.find(kKey), std::string::npos);
  }
  EXPECT_EQ(plain_http("POST", url_ + "__control/launch", browser_like, "{}").status, 403);
  auto launched = plain_http("POST", url_ + "__control/launch", {{"X-Tavro-Control", kControl}}, "{}");
  ASSERT_EQ(launched.status, 200);
  const std::string fresh = Json::parse(launched.body)["url"];
  EXPECT_NE(bridge_token(plain_http("GET", fresh).body), "");
  EXPECT_EQ(plain_http("POST", url_ + "__control/launch", {{"X-Tavro-Control", kControl}}, R"({"window":"x"})").status,
            400);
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

TEST_F(LoopbackHostTest, SendsAnAnswerGivenInPiecesWhole) {
  std::string expected = "\"";
  for (std::size_t i = 0; i < kPiecedPieces; ++i) expected += pieced_piece(i);
  expected += "\"";
  auto answered = ipc("get_page_svg", "{}", page_headers());
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.content_type, "application/json");
  EXPECT_TRUE(answered.body == expected) << answered.body.size() << " bytes";
}

TEST_F(LoopbackHostTest, WindowLabelComesFromTheHostsToken) {
  EXPECT_EQ(ipc("app%7Cversion", "{}", page_headers()).body, "\"1.1.0\"");
  Headers forged = page_headers();
  forged.back().second = "main";  // a page naming its window is not a token
  auto refused = ipc("app%7Cversion", "{}", forged);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "app|version not allowed for window ");
  EXPECT_EQ(ipc("no_such_command", "{}", page_headers()).status, 404);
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

// Stopping answers event requests still waiting, and returns once they are answered.
TEST_F(LoopbackHostTest, StopAnswersWaitingEventRequests) {
  std::vector<std::thread> polls;
  for (int i = 0; i < 3; ++i) polls.emplace_back([&] { ipc("__events", "{}", page_headers()); });
  EXPECT_EQ(ipc("get_page_names", "{}", page_headers()).status, 200);
  host_->stop();
  for (auto& poll : polls) poll.join();
}

}  // namespace
}  // namespace tavro::shell
