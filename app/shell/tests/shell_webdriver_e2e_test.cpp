// Starts the real application under Xvfb (when there is no display), drives it with WebKitWebDriver
// and checks the embedded page, the IPC with and without the invoke key, and the page's policy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/shell/tests/plain_http.hpp"
#include "core/support/base64.hpp"
#include "core/support/json.hpp"

extern char** environ;

namespace tavro::shell {
namespace {

using testing::plain_http;

int free_port() {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& extra_environment,
            posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<std::string> environment = extra_environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> args, envp;
  for (std::string& arg : argv) args.push_back(arg.data());
  for (std::string& entry : environment) envp.push_back(entry.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0) return -1;
  return pid;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

class Tavro2dWebDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::string(TAVRO_WEBKIT_WEBDRIVER).empty()) {
      skip_reason_ = "WebKitWebDriver is not installed (Debian package webkit2gtk-driver)";
      return;
    }
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
      if (std::string(TAVRO_XVFB).empty()) {
        skip_reason_ = "no display and Xvfb is not installed";
        return;
      }
      int pipe_fds[2];
      pipe(pipe_fds);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
      xvfb_ = spawn({TAVRO_XVFB, "-displayfd", std::to_string(pipe_fds[1]), "-nolisten", "tcp", "-screen", "0",
                     "1600x1000x24"},
                    {}, &actions);
      posix_spawn_file_actions_destroy(&actions);
      close(pipe_fds[1]);
      std::string number;
      char c;
      while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(pipe_fds[0]);
      if (number.empty()) {
        skip_reason_ = "Xvfb did not start";
        return;
      }
      display = ":" + number;
    }
    int port = free_port();
    driver_url_ = "http://127.0.0.1:" + std::to_string(port);
    driver_ = spawn({TAVRO_WEBKIT_WEBDRIVER, "--port=" + std::to_string(port)},
                    {"DISPLAY=" + display, "TAVRO_AUTOMATION=1", "GDK_BACKEND=x11"});
    for (int attempt = 0; attempt < 100 && plain_http("GET", driver_url_ + "/status").status != 200; ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));

    Json capabilities = {{"capabilities",
                          {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", TAVRO2D_EXECUTABLE}, {"args", Json::array()}}}}}}}};
    auto created = plain_http("POST", driver_url_ + "/session", {{"Content-Type", "application/json"}}, capabilities.dump(), 120);
    auto answer = Json::parse(created.body, nullptr, false);
    if (created.status != 200 || !answer.contains("value") || !answer["value"].contains("sessionId")) {
      session_error_ = "session not created: " + created.body;
      return;
    }
    session_ = driver_url_ + "/session/" + answer["value"]["sessionId"].get<std::string>();
  }

  static void TearDownTestSuite() {
    if (!session_.empty()) plain_http("DELETE", session_);
    session_.clear();
    stop(driver_);
    stop(xvfb_);
  }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
    ASSERT_TRUE(session_error_.empty()) << session_error_;
  }

  static Json command(const std::string& method, const std::string& path, const Json& body = Json::object()) {
    auto response = plain_http(method, session_ + path, {{"Content-Type", "application/json"}},
                               method == "GET" ? "" : body.dump(), 120);
    auto parsed = Json::parse(response.body, nullptr, false);
    return parsed.is_object() && parsed.contains("value") ? parsed["value"] : Json(response.body);
  }

  // Runs an async script in the page; the script calls done(value) with a JSON-serialisable value.
  static Json run_async(const std::string& body) {
    return command("POST", "/execute/async",
                   {{"script", "const done = arguments[arguments.length - 1];\n" + body}, {"args", Json::array()}});
  }

  static void open_start_page() {
    command("POST", "/url", {{"url", "app://localhost/"}});
  }

  static inline std::string skip_reason_, session_error_, driver_url_, session_;
  static inline pid_t xvfb_ = -1, driver_ = -1;
};

TEST_F(Tavro2dWebDriver, LoadsThePageFromTheEmbeddedAssets) {
  open_start_page();
  Json page = run_async(R"(
    Promise.all([fetch('/config.json').then((r) => r.json()), fetch('/_app/version.json').then((r) => r.json())])
      .then(([config, version]) => done({
        title: document.title, origin: location.origin, bridge: typeof window.__TAVRO_IPC__.invoke,
        config: typeof config, version: typeof version.version,
        linkedSheets: [...document.styleSheets].filter((sheet) => sheet.href).map((sheet) => sheet.cssRules.length),
      }))
      .catch((error) => done(String(error)));)");
  EXPECT_EQ(page["title"], "Zelbo Tavro 2D") << page.dump();
  EXPECT_EQ(page["origin"], "app://localhost");
  EXPECT_EQ(page["bridge"], "function");
  EXPECT_EQ(page["config"], "object");
  EXPECT_EQ(page["version"], "string");
  // Every linked style sheet of the page was served and parsed.
  for (const Json& rules : page["linkedSheets"]) EXPECT_GT(rules.get<int>(), 0) << page.dump();
}

TEST_F(Tavro2dWebDriver, CallsTheBackEndWithTheKeyAndRefusesCallsWithout) {
  open_start_page();
  Json results = run_async(R"(
    const ipc = window.__TAVRO_IPC__;
    const settle = (promise) => promise.then((value) => ({ ok: value }), (error) => ({ error: String(error) }));
    Promise.all([
      settle(ipc.invoke('get_page_names', { docId: 'no-such-document' })),
      settle(ipc.invoke('open_file', { path: '/no/such/file.dwfx' })),
      settle(ipc.invoke('app|version')),
      settle(ipc.invoke('dialog|message', { message: 'x' })),
      settle(fetch('/__ipc/get_page_names', { method: 'POST', body: '{"docId":"x"}' }).then((r) => r.status)),
      settle(fetch('/__ipc/app%7Cversion', { method: 'POST', headers: { 'X-Tavro-Key': 'wrong-key-wrong-key!' }, body: '{}' }).then((r) => r.status)),
    ]).then(done);)");
  ASSERT_TRUE(results.is_array()) << results.dump();
  EXPECT_EQ(results[0]["error"], "Documento não encontrado");
  EXPECT_EQ(results[1]["error"], "Ficheiro não encontrado: /no/such/file.dwfx");
  EXPECT_EQ(results[2]["ok"], "1.1.0");
  EXPECT_EQ(results[3]["error"], "dialog|message not allowed for window main");
  EXPECT_EQ(results[4]["ok"], 403);
  EXPECT_EQ(results[5]["ok"], 403);
}

// Wrong-typed dialog options answer errors; the application lives on and still answers.
TEST_F(Tavro2dWebDriver, WrongTypedDialogOptionsAnswerErrors) {
  open_start_page();
  Json results = run_async(R"(
    const ipc = window.__TAVRO_IPC__;
    const settle = (promise) => promise.then((value) => ({ ok: value }), (error) => ({ error: String(error) }));
    Promise.all([
      settle(ipc.invoke('dialog|open', { options: { title: 5 } })),
      settle(ipc.invoke('dialog|open', { options: 'x' })),
      settle(ipc.invoke('dialog|open', { options: { multiple: 1 } })),
      settle(ipc.invoke('dialog|save', { options: { defaultPath: 7 } })),
      settle(ipc.invoke('dialog|open', { options: { filters: [{ name: 1, extensions: ['pdf'] }] } })),
    ]).then((answers) => settle(ipc.invoke('app|version')).then((version) => done([...answers, version])));)");
  ASSERT_TRUE(results.is_array()) << results.dump();
  ASSERT_EQ(results.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(results[i].contains("error")) << results[i].dump();
  EXPECT_EQ(results[5]["ok"], "1.1.0");
}

TEST_F(Tavro2dWebDriver, KeepsThePageOnItsOriginAndRunsNoInjectedScript) {
  open_start_page();
  Json results = run_async(R"(
    const script = document.createElement('script');
    script.textContent = 'window.__injected = true;';
    document.head.appendChild(script);
    alert('x');
    const link = document.createElement('a');
    link.href = 'https://example.org/';
    document.body.appendChild(link);
    link.click();
    setTimeout(() => done({ injected: window.__injected === true, at: location.origin }), 500);)");
  EXPECT_EQ(results["injected"], false) << results.dump();
  EXPECT_EQ(results["at"], "app://localhost");
  EXPECT_EQ(command("GET", "/url"), "app://localhost/");
}

TEST_F(Tavro2dWebDriver, SavesAScreenshotUnderTheBuildTree) {
  open_start_page();
  std::this_thread::sleep_for(std::chrono::milliseconds(2800));  // the splash is gone by then
  Json shot = command("GET", "/screenshot");
  ASSERT_TRUE(shot.is_string());
  auto png = base64_decode(shot.get<std::string>());
  ASSERT_TRUE(png && png->size() > 8);
  EXPECT_EQ((*png)[1], 'P');
  std::ofstream(TAVRO_E2E_SCREENSHOT, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  EXPECT_GT(std::filesystem::file_size(TAVRO_E2E_SCREENSHOT), 1000u);
}

}  // namespace
}  // namespace tavro::shell
