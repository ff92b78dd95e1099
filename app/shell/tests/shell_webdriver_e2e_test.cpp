// Starts the real application under Xvfb (when there is no display), drives it with WebKitWebDriver
// and checks the embedded page, the IPC with and without the invoke key, the page's policy, a compare of
// two PDFs, the text-note editor under real key presses and a restart while commands run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/shell/tests/plain_http.hpp"
#include "core/support/base64.hpp"
#include "core/support/json.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/dwfx_builder.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/scratch_dir.hpp"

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
    display_ = display;
    int port = free_port();
    driver_url_ = "http://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> environment = {"DISPLAY=" + display, "TAVRO_AUTOMATION=1", "GDK_BACKEND=x11"};
    environment.insert(environment.end(), app_environment_.begin(), app_environment_.end());
    driver_ = spawn({TAVRO_WEBKIT_WEBDRIVER, "--port=" + std::to_string(port)}, environment);
    for (int attempt = 0; attempt < 100 && plain_http("GET", driver_url_ + "/status").status != 200; ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));

    Json capabilities = {{"capabilities",
                          {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary_}, {"args", Json::array()}}}}}}}};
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
    if (!skip_reason_.empty()) SKIP_OR_FAIL_UNDER_CI(skip_reason_);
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

  static inline std::string skip_reason_, session_error_, driver_url_, session_, display_;
  static inline pid_t xvfb_ = -1, driver_ = -1;
  // What WebKitWebDriver starts, and what it and the application get in their environment besides.
  static inline std::string binary_ = TAVRO2D_EXECUTABLE;
  static inline std::vector<std::string> app_environment_;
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

// The application with its file dialogs answered by the test (the automation build's scripted
// dialogs) and drawings to open. This WebKit's automation answers "unsupported operation" to element
// clicks and input actions: the page's controls are clicked from a script, and where real input
// matters xdotool sends it through the X server.
class Tavro2dDocuments : public Tavro2dWebDriver {
 protected:
  static void SetUpTestSuite() {
    scratch_.emplace();
    answers_ = scratch_->path() / "dialog-answers";
    std::ofstream(answers_).flush();
    scratch_->write("a.pdf", tavro::fixtures::pdf_sheet_set(1));
    scratch_->write("b.pdf", tavro::fixtures::pdf_sheet_set(1));
    const std::string frame = "<Path Data=\"M 20,20 L 780,20 L 780,580 L 20,580 Z\" Stroke=\"#FF000000\" StrokeThickness=\"2\"/>";
    scratch_->write("planta.dwfx", tavro::fixtures::DwfxBuilder()
                                       .opc_skeleton()
                                       .fixed_page("Documents/1/Pages/1.fpage", 800, 600, frame)
                                       .fixed_document("Documents/1/FixedDocument.fdoc", {{"Pages/1.fpage", "800", "600"}})
                                       .build());
    std::string strokes;  // a sheet whose SVG is some megabytes, answered in many pieces
    for (int i = 0; i < kLargeSheetStrokes; ++i)
      strokes += "<Path Data=\"M " + std::to_string(i % 780) + "," + std::to_string(i / 780) + " L 790," +
                 std::to_string(i % 590) + "\" Stroke=\"#FF000000\" StrokeThickness=\"1\"/>";
    scratch_->write("grande.dwfx", tavro::fixtures::DwfxBuilder()
                                       .opc_skeleton()
                                       .fixed_page("Documents/1/Pages/1.fpage", 800, 600, strokes)
                                       .fixed_document("Documents/1/FixedDocument.fdoc", {{"Pages/1.fpage", "800", "600"}})
                                       .build());
    app_environment_ = {"TAVRO_AUTOMATION_DIALOGS=" + answers_.string()};
    Tavro2dWebDriver::SetUpTestSuite();
  }

  static void TearDownTestSuite() {
    Tavro2dWebDriver::TearDownTestSuite();
    app_environment_.clear();
    scratch_.reset();
  }

  void SetUp() override {
    Tavro2dWebDriver::SetUp();
    if (!IsSkipped()) command("POST", "/timeouts", {{"script", 90'000}});
  }

  // The next file dialog chooses this file of the scratch folder.
  static void answer_dialog_with(const std::string& name) { std::ofstream(answers_) << (scratch_->path() / name).string() << "\n"; }

  // Waits in the page until the expression holds (a failure bound, not a wait); answers whether it did.
  static bool wait_until(const std::string& expression) {
    Json held = run_async("const deadline = performance.now() + 60000;\nconst check = () => { if (" + expression +
                          ") done(true); else if (performance.now() > deadline) done(false); else requestAnimationFrame(check); };\ncheck();");
    return held == Json(true);
  }

  // Clicks the control the CSS selector names; false when there is none.
  static bool click(const std::string& selector) {
    return run_async("const control = document.querySelector(" + Json(selector).dump() +
                     ");\nif (control) control.click();\ndone(control !== null);") == Json(true);
  }

  // Opens a drawing of the scratch folder through the welcome screen's button and the file dialog.
  static bool open_drawing(const std::string& name) {
    open_start_page();
    if (!wait_until("document.getElementById('zelbo-splash') === null && document.querySelector('.open-button')")) return false;
    answer_dialog_with(name);
    return click(".open-button") && wait_until("document.querySelector('button[title=\"Comparar\"]:not([disabled])') !== null");
  }

  // Runs xdotool on the application's display: real pointer and key events, through the X server.
  static bool xdotool(const std::string& arguments) {
    return std::system(("DISPLAY=" + display_ + " '" TAVRO_XDOTOOL "' " + arguments).c_str()) == 0;
  }

  // Moves the X pointer onto the page point: the page tells where a first move landed, which gives
  // the page's place on the screen.
  static bool pointer_to(double x, double y) {
    run_async(R"(window.__pointerAt = null;
      addEventListener('pointermove', (e) => { window.__pointerAt = { x: e.clientX, y: e.clientY }; });
      done(null);)");
    if (!xdotool("mousemove --sync 400 300") || !xdotool("mousemove_relative --sync 1 1")) return false;
    if (!wait_until("window.__pointerAt !== null")) return false;
    Json at = run_async("done(window.__pointerAt);");
    const double left = 401 - at["x"].get<double>(), top = 301 - at["y"].get<double>();
    return xdotool("mousemove --sync " + std::to_string(static_cast<int>(left + x)) + " " + std::to_string(static_cast<int>(top + y)));
  }

  static constexpr int kLargeSheetStrokes = 40'000;
  static inline std::optional<tavro::fixtures::ScratchDir> scratch_;
  static inline std::filesystem::path answers_;
};

// The SVG and geometry of a large sheet come to the page in pieces as they are written, whole.
TEST_F(Tavro2dDocuments, TakesLargeAnswersGivenInPiecesWhole) {
  open_start_page();
  Json answer = run_async("const ipc = window.__TAVRO_IPC__;\n"
                          "ipc.invoke('open_file', { path: " + Json((scratch_->path() / "grande.dwfx").string()).dump() + " })"
                          R"(.then((doc) => Promise.all([ipc.invoke('get_page_svg', { docId: doc.id, pageIndex: 0 }),
                                        ipc.invoke('get_page_geometry', { docId: doc.id, pageIndex: 0, tolerance: 0 })]))
      .then(([svg, geometry]) => {
        const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml');
        done({ length: svg.length, broken: parsed.querySelector('parsererror') !== null,
               paths: parsed.querySelectorAll('path').length, geometry: typeof geometry });
      })
      .catch((error) => done(String(error)));)");
  ASSERT_TRUE(answer.is_object()) << answer.dump();
  EXPECT_GT(answer["length"].get<long>(), 2'000'000) << answer.dump();
  EXPECT_EQ(answer["broken"], false);
  EXPECT_GT(answer["paths"].get<long>(), 0);
  EXPECT_EQ(answer["geometry"], "object");
}

TEST_F(Tavro2dDocuments, ComparesTwoPdfsOverlaidAndSideBySide) {
  ASSERT_TRUE(open_drawing("a.pdf"));

  ASSERT_TRUE(click("button[title=\"Comparar\"]"));
  ASSERT_TRUE(wait_until("document.querySelector('[data-slot=\"b\"] select.source') !== null"));
  answer_dialog_with("b.pdf");
  // Choosing "pick" opens the file dialog (and the selector shows the previous source again).
  run_async(R"(const source = document.querySelector('[data-slot="b"] select.source');
    source.value = 'pick';
    source.dispatchEvent(new Event('change', { bubbles: true }));
    done(null);)");
  ASSERT_TRUE(wait_until("document.querySelector('[data-slot=\"b\"]').textContent.includes('Pronto (1)')"));
  ASSERT_TRUE(wait_until("document.querySelector('button.primary.start:not([disabled])') !== null"));
  ASSERT_TRUE(click("button.primary.start"));
  EXPECT_TRUE(wait_until("Number(document.querySelector('.compare-container')?.dataset.paints ?? 0) > 0"));
  ASSERT_TRUE(click("button[aria-label=\"Lado-a-lado\"]"));
  EXPECT_TRUE(wait_until("document.querySelector('.compare-container .divider') !== null"));
  EXPECT_EQ(run_async("done(document.querySelectorAll('.notification.error').length);"), Json(0));
}

// The grid's thumbnails are drawn by a worker on an OffscreenCanvas: this WebKit draws them too.
TEST_F(Tavro2dDocuments, DrawsTheSheetThumbnailsOfTheGrid) {
  ASSERT_TRUE(open_drawing("planta.dwfx"));
  ASSERT_TRUE(click("button[aria-label=\"Vista de grelha\"]"));
  ASSERT_TRUE(wait_until("document.querySelector('.tile .thumbnail canvas') !== null"));
  // The sheet's black frame, in the thumbnail's pixels.
  Json dark = run_async(R"(const c = document.querySelector('.tile .thumbnail canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 200 && d[i] + d[i + 1] + d[i + 2] < 300) n++;
    done(n);)");
  EXPECT_GT(dark.get<int>(), 20);
}

// The press that opens the editor and the keys typed into it are real X events.
TEST_F(Tavro2dDocuments, TypesATextNoteWithRealKeyPresses) {
  if (std::string(TAVRO_XDOTOOL).empty()) SKIP_OR_FAIL_UNDER_CI("xdotool is not installed (Debian package xdotool)");
  ASSERT_TRUE(open_drawing("planta.dwfx"));
  ASSERT_TRUE(click("button[aria-label=\"Medir\"]"));
  ASSERT_TRUE(click("button[aria-label=\"Notas\"]"));
  ASSERT_TRUE(run_async(R"(const item = [...document.querySelectorAll('[role="menuitemradio"]')].find((e) => e.textContent.trim() === 'Texto');
    item?.click();
    done(item !== undefined);)") == Json(true));
  Json centre = run_async("const r = document.querySelector('.measure-overlay').getBoundingClientRect(); done({ x: r.left + r.width / 2, y: r.top + r.height / 2 });");
  ASSERT_TRUE(pointer_to(centre["x"].get<double>(), centre["y"].get<double>()));
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(wait_until("document.activeElement?.matches('textarea.text-note-editor')"));
  ASSERT_TRUE(xdotool("type --delay 20 'Rever cota'"));
  ASSERT_TRUE(xdotool("key Return"));
  EXPECT_TRUE(wait_until("[...document.querySelectorAll('.annotation-layer text')].some((t) => t.textContent.includes('Rever cota'))"));
}

// Waits for a file of that name (any name when empty) to be written or moved into folder; false when
// none came in the cap.
bool wait_for_file(const std::filesystem::path& folder, const std::string& name) {
  constexpr int kCapMilliseconds = 200'000;  // a failure bound under the ctest timeout, not a wait
  int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  bool found = name.empty() ? !std::filesystem::is_empty(folder) : std::filesystem::exists(folder / name);
  pollfd ready{watch, POLLIN, 0};
  while (!found && poll(&ready, 1, kCapMilliseconds) == 1) {
    alignas(inotify_event) char events[4096];
    ssize_t length = read(watch, events, sizeof events);
    for (char* at = events; at < events + std::max<ssize_t>(length, 0);) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len && (name.empty() || name == event->name)) found = true;
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  return found;
}

// The children of this process running the application (ours once their parent has ended: we are
// their subreaper).
std::vector<pid_t> application_children() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t parent = 0;
    if (!(stat >> pid >> name >> state >> parent) || parent != getpid()) continue;
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == std::filesystem::path(TAVRO2D_EXECUTABLE))
      found.push_back(std::stoi(pid));
  }
  return found;
}

// The application started through a script that records its exit status, with its own runtime folder
// (where each start writes the window icon from its main loop), and a drawing that takes a while.
class Tavro2dRestart : public Tavro2dWebDriver {
 protected:
  static constexpr int kPaths = 30'000;  // per sheet: opening and converting take a few seconds

  static void SetUpTestSuite() {
    scratch_.emplace();
    const auto& folder = scratch_->path();
    std::filesystem::create_directory(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    // Runs the application and writes its exit status (moved into place, so the file appears whole).
    // In a sanitizer build, leaks are reported in the log but left out of that status: the toolkit
    // leaves a block at exit from a frame the unwinder cannot name, which no suppression can match. A
    // memory error still aborts.
    const std::string status = (folder / "status").string();
    binary_ = scratch_->write("tavro2d-recorded", "#!/bin/sh\nASAN_OPTIONS=\"$ASAN_OPTIONS:exitcode=0\" '" TAVRO2D_EXECUTABLE
                                                  "' \"$@\"\necho $? > '" + status + ".part' && mv '" + status + ".part' '" +
                                                      status + "'\n");
    std::filesystem::permissions(binary_, std::filesystem::perms::owner_all);
    // The process ends of itself here, so a sanitizer build checks it for leaks: those of the toolkit's
    // libraries are not the application's.
    app_environment_ = {"XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
                        "LSAN_OPTIONS=suppressions=" TAVRO_SOURCE_DIR "/scripts/lsan-suppressions.txt"};
    std::string page;
    for (int i = 0; i < kPaths; ++i)
      page += "<Path Data=\"M " + std::to_string(i % 400) + ",10 L 300," + std::to_string(i % 290) +
              " L 20,30 Z\" Stroke=\"#FF000000\" StrokeThickness=\"1\"/>";
    scratch_->write("large.dwfx", tavro::fixtures::DwfxBuilder()
                                      .opc_skeleton()
                                      .fixed_page("Documents/1/Pages/1.fpage", 400, 300, page)
                                      .fixed_page("Documents/1/Pages/2.fpage", 400, 300, page)
                                      .fixed_document("Documents/1/FixedDocument.fdoc",
                                                      {{"Pages/1.fpage", "400", "300"}, {"Pages/2.fpage", "400", "300"}})
                                      .build());
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    Tavro2dWebDriver::SetUpTestSuite();
  }

  static void TearDownTestSuite() {
    Tavro2dWebDriver::TearDownTestSuite();
    for (pid_t child : application_children()) stop(child);
    scratch_.reset();
  }

  static std::filesystem::path icon_folder() { return scratch_->path() / "runtime" / "tavro2d-icons"; }

  static inline std::optional<tavro::fixtures::ScratchDir> scratch_;
};

// A restart asked while long commands run ends the process cleanly (in debug builds an off-thread
// GTK or WebKit call would abort it), after the commands have finished, and the new process starts.
TEST_F(Tavro2dRestart, RestartDuringRunningCommandsEndsCleanlyAndStartsAgain) {
  open_start_page();
  const auto& folder = scratch_->path();
  // The first start has written its icon; the next one to appear is the new process's.
  for (const auto& icon : std::filesystem::directory_iterator(icon_folder())) std::filesystem::remove(icon.path());

  Json started = run_async("const ipc = window.__TAVRO_IPC__; const input = " + Json((folder / "large.dwfx").string()).dump() +
                           "; const out = " + Json(folder.string()).dump() + R"(;
    window.__answered = [];
    for (let i = 0; i < 3; ++i) {
      const note = (value) => window.__answered.push(String(value));
      // open_file reads sheets on first use, so only conversions, which read every sheet, run long.
      ipc.invoke('convert_to_dwfx', { inputPath: input, outputPath: out + '/copy-' + i + '.dwfx' }).then(note, note);
      ipc.invoke('convert_to_dwfx', { inputPath: input, outputPath: out + '/converted-' + i + '.dwfx' }).then(note, note);
    }
    done('started');)");
  ASSERT_EQ(started, "started") << started.dump();
  EXPECT_EQ(command("POST", "/execute/sync", {{"script", "return window.__answered;"}, {"args", Json::array()}}),
            Json::array())
      << "the commands ended before the restart: the drawing is too small to keep them running";
  // The answer may not come back: the process quits right after answering.
  run_async("window.__TAVRO_IPC__.invoke('process|restart').then(done, (error) => done(String(error)));");

  ASSERT_TRUE(wait_for_file(folder, "status")) << "the first process did not end";
  std::string status;
  std::ifstream(folder / "status") >> status;
  EXPECT_EQ(status, "0");
  // The running commands were finished, not cut short, before the process ended.
  for (int i = 0; i < 3; ++i) {
    std::ifstream converted(folder / ("converted-" + std::to_string(i) + ".dwfx"), std::ios::binary);
    char magic[2] = {};
    converted.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK") << "converted-" << i;
  }

  ASSERT_EQ(application_children().size(), 1u) << "the restart started no new process";
  EXPECT_TRUE(wait_for_file(icon_folder(), "")) << "the new process did not reach its main loop";
}

}  // namespace
}  // namespace tavro::shell
