/*
 * Answers a browser's requests as a desktop shell would, and keeps what was asked in log_ so that
 * tests can read it back. Requests enter through handle, which checks the host name and then
 * splits them by path into control commands, event polls, IPC calls and page assets. Events travel
 * from emit into a queue per window label, and leave with the next event request of that window.
 * Handler threads, the timer thread and platform calls share the queues, tokens and log under
 * mutex_, which is not recursive, so callbacks are collected under the lock and run after it is
 * released.
 */
#include "app/shell/loopback/loopback_host.hpp"

#include "core/support/secret_wipe.hpp"
#include "app/shell/core/asset_server.hpp"
#include "app/shell/core/invoke_key.hpp"
#include "app/shell/core/page_scripts.hpp"
#include "app/shell/core/platform_names.hpp"
#include "app/shell/core/url_parts.hpp"
#include "app/dispatch/reply.hpp"
#include "app/state/document_id.hpp"

namespace tavro::shell {

namespace {

constexpr std::string_view kIpcPrefix = "/__ipc/";
constexpr std::string_view kControlPrefix = "/__control/";
// with_bridge writes this path into the page and serve_page_asset compares the request path with
// it, so both must keep using the one constant.
constexpr std::string_view kPageScript = "/__tavro/page.js";

ServerResponse text_response(int status, std::string text) {
  return ServerResponse{status, "text/plain; charset=utf-8", {}, std::move(text)};
}

ServerResponse json_response(const Json& value) {
  return ServerResponse{200, "application/json", {}, dump_json(value)};
}

// Walks the pairs between "&" signs and decodes the first value whose name matches exactly. For
// "a=1&w=xy" and the name "w", the first pair ends at 3, the search goes on at 4, and "xy" is
// returned. A pair such as "window=2" does not match "w", because the character after the name
// must be "=". A missing name gives an empty string, as does an empty value.
std::string query_value(const std::string& query, std::string_view name) {
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = query.find('&', at);
    std::string_view pair = std::string_view(query).substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (pair.substr(0, name.size()) == name && pair.size() > name.size() && pair[name.size()] == '=') {
      return percent_decoded(pair.substr(name.size() + 1));
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

// The page with the bridge script placed first in its head, so that it runs before the page's own.
std::string with_bridge(std::string html, const std::string& token) {
  std::string tag = "<script src=\"" + std::string(kPageScript) + "?w=" + token + "\"></script>";
  // Only the exact text "<head>" is looked for, and 6 is its length, so the tag lands directly
  // behind it. A page without that text gets the tag at its very start, still ahead of its own
  // scripts.
  std::size_t head = html.find("<head>");
  if (head != std::string::npos) html.insert(head + 6, tag);
  else html.insert(0, tag);
  return html;
}

}  // namespace

// The callbacks given to the transport and the server capture this and use mutex_ and log_, which
// are declared later and so are not yet constructed while these members are built. They must not
// run before the constructor has ended; the server takes requests only from start.
LoopbackHost::LoopbackHost(ShellConfig config, std::string invoke_key, std::string control_token, CommandSink backend,
                           std::shared_ptr<HttpTransport> network)
    : config_(std::move(config)),
      invoke_key_(std::move(invoke_key)),
      control_token_(std::move(control_token)),
      transport_(std::make_shared<ScriptedTransport>([this](const HttpRequest& request) {
        Json headers = Json::object();
        for (const auto& [name, value] : request.headers) headers[name] = value;
        record("http", Json{{"method", request.method}, {"url", request.url}, {"headers", std::move(headers)},
                            {"body", std::string(request.body.begin(), request.body.end())}});
      },
                                                    std::move(network))),
      platform_(config_, *this, transport_, kPlatformTarget, kPlatformArch),
      router_(invoke_key_, config_.grant, platform_, std::move(backend)),
      server_([this](ServerRequest request, std::function<void(ServerResponse)> respond) {
        handle(std::move(request), std::move(respond));
      }) {
  // Each kind starts as an empty array, so the log shows a kind that never happened as [] and the
  // loops over "windows" and "closed" always find an array. The label "main" is known from the
  // beginning.
  for (const char* kind : {"dialogs", "shellOpen", "openPath", "restarts", "installs", "windows", "closed", "printed", "http"})
    log_[kind] = Json::array();
  log_["windows"].push_back("main");
}

LoopbackHost::~LoopbackHost() { stop(); }

Result<std::string, std::string> LoopbackHost::start() {
  auto port = server_.start();
  if (!port) return fail(port.error());
  event_timer_ = std::thread([this] { answer_expired_waiters(); });
  host_ = "127.0.0.1:" + std::to_string(*port);
  origin_ = "http://" + host_;
  return origin_ + "/";
}

// Held event requests are answered first, while the server still runs, since it drops answers
// given after its own stop. The flag is set under the lock so that the timer thread cannot miss it
// between its check and its wait. The joinable check lets the destructor call this again after an
// explicit stop.
void LoopbackHost::stop() {
  std::vector<std::function<void()>> answers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    answers = take_answerable_waiters(true);
  }
  waiters_changed_.notify_all();
  for (auto& answer : answers) answer();
  if (event_timer_.joinable()) event_timer_.join();
  server_.stop();
  piece_writers_->stop();
}

// Takes mutex_ itself, so a caller that already holds it would deadlock; such callers write to
// log_ directly.
void LoopbackHost::record(const std::string& kind, Json entry) {
  std::lock_guard lock(mutex_);
  log_[kind].push_back(std::move(entry));
}

bool LoopbackHost::same_origin(const ServerRequest& request) const {
  return header_value(request.headers, "Origin") == origin_;
}

// An unknown token gives an empty label rather than an error; the callers pass that label on as it
// is.
std::string LoopbackHost::window_of_token(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = window_tokens_.find(token);
  return found == window_tokens_.end() ? std::string() : found->second;
}

// The token is entered in both tables under one lock. Its entry in window_tokens_ stays and names
// the window of later calls, while the one in unserved_bridges_ is used up by the single fetch of
// the bridge script.
std::string LoopbackHost::new_window_token(const std::string& label) {
  std::string token = app::new_uuid_v4();
  std::lock_guard lock(mutex_);
  window_tokens_[token] = label;
  unserved_bridges_.insert(token);
  return token;
}

// Reads log_ without locking, so the caller must hold mutex_. A label stays known after its window
// is closed, since closing only adds to "closed".
bool LoopbackHost::knows_window(const std::string& label) const {
  for (const Json& window : log_["windows"])
    if (window == label) return true;
  return false;
}

// The label is checked under the same lock that stores the secret, so an address is handed out
// only for a label present in the log. Several unspent addresses may exist for one label, each
// with its own secret.
Result<std::string, std::string> LoopbackHost::new_launch_url(const std::string& label) {
  auto secret = make_url_secret();
  if (!secret) return fail(secret.error());
  std::lock_guard lock(mutex_);
  if (!knows_window(label)) return fail("unknown window: " + label);
  launch_secrets_[*secret] = label;
  return origin_ + "/?launch=" + *secret;
}

// Finding and erasing happen under one lock, so two loads racing with the same secret cannot both
// get a label. The label is copied out before erase destroys the entry that holds it.
std::optional<std::string> LoopbackHost::spend_launch_secret(const std::string& secret) {
  std::lock_guard lock(mutex_);
  for (auto it = launch_secrets_.begin(); it != launch_secrets_.end(); ++it) {
    if (!invoke_key_matches(it->first, secret)) continue;
    std::string label = it->second;
    launch_secrets_.erase(it);
    return label;
  }
  return std::nullopt;
}

bool LoopbackHost::spend_bridge_token(const std::string& token) {
  std::lock_guard lock(mutex_);
  // erase returns how many entries it removed: 1 for the first fetch with a token, 0 for a
  // repeated or unknown one.
  return unserved_bridges_.erase(token) == 1;
}

void LoopbackHost::handle(ServerRequest request, std::function<void(ServerResponse)> respond) {
  // A page of another site, or one reached through another host name, gets nothing.
  if (header_value(request.headers, "Host") != host_) {
    respond(text_response(403, "wrong host"));
    return;
  }
  // rfind with position 0 tests only the start of the path, so this means "begins with". Control
  // requests branch off before the IPC and asset rules because handle_control has its own check,
  // by token.
  if (request.path.rfind(kControlPrefix, 0) == 0) {
    respond(handle_control(request));
    return;
  }
  if (request.path.rfind(kIpcPrefix, 0) == 0) {
    if (request.method != "POST") {
      respond(text_response(405, "IPC calls are POST requests"));
      return;
    }
    if (!same_origin(request)) {
      respond(text_response(403, "wrong origin"));
      return;
    }
    // The name is decoded after the prefix is cut off, so "/__ipc/read%5Ffile" becomes
    // "read_file".
    std::string name = percent_decoded(std::string_view(request.path).substr(kIpcPrefix.size()));
    // Event polls never reach the router, so the invoke key is compared here. Other calls carry
    // their key to the router inside IpcCall.
    if (name == "__events") {
      if (!invoke_key_matches(invoke_key_, header_value(request.headers, "X-Tavro-Key"))) {
        respond(text_response(403, "invoke key missing or wrong"));
        return;
      }
      handle_events(window_of_token(header_value(request.headers, "X-Tavro-Window")), std::move(respond));
      return;
    }
    handle_ipc(request, name, std::move(respond));
    return;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    respond(text_response(405, "assets are read with GET"));
    return;
  }
  respond(serve_page_asset(request));
}

ServerResponse LoopbackHost::serve_page_asset(const ServerRequest& request) {
  std::string fetch_site = header_value(request.headers, "Sec-Fetch-Site");
  if (request.path == kPageScript) {
    // This test comes before the token is spent, so a refused cross-site request leaves the token
    // usable for the real page.
    if (fetch_site == "cross-site") return text_response(403, "not for other sites");
    if (!spend_bridge_token(query_value(request.query, "w")))
      return text_response(403, "the bridge is served once, to a page loaded from a launch address");
    std::string script = fill_ipc_bridge(kPlatformTarget, invoke_key_, query_value(request.query, "w"), true);
    for (const std::string& service_script : platform_.page_scripts()) script += "\n" + service_script;
    // The script contains the invoke key and a window token, so it must not stay in a browser
    // cache.
    return ServerResponse{200, "text/javascript; charset=utf-8", {{"Cache-Control", "no-store"}}, std::move(script)};
  }
  auto asset = serve_asset(config_.assets, request.path);
  if (!asset) return text_response(404, asset.error());
  std::string body(asset->body.begin(), asset->body.end());
  // The path of the found asset is tested, not the requested one: a launch address asks for "/",
  // which does not end in ".html". A missing asset or another file type returns or passes by
  // without spending the secret.
  if (asset->path.ends_with(".html")) {
    if (auto label = spend_launch_secret(query_value(request.query, "launch")))
      body = with_bridge(std::move(body), new_window_token(*label));
  }
  return ServerResponse{200,
                        asset->content_type,
                        {{"Content-Security-Policy", asset->content_security_policy},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Cache-Control", "no-store"}},
                        std::move(body)};
}

void LoopbackHost::handle_ipc(const ServerRequest& request, const std::string& name,
                              std::function<void(ServerResponse)> respond) {
  IpcCall call{header_value(request.headers, "X-Tavro-Key"),
               window_of_token(header_value(request.headers, "X-Tavro-Window")), name, request.body};
  // The answer may come later and from another thread, so the callback holds its own share of the
  // piece writers and its own copy of respond. respond is copied, not moved, because a refused
  // call is answered with it below.
  auto answered = [writers = piece_writers_, respond](app::CommandAnswer answer) {
    switch (answer.kind) {
      case app::CommandAnswer::Kind::Json:
        if (!answer.json_pieces) {
          respond(ServerResponse{200, "application/json", {}, std::move(answer.json)});
        } else if (auto stream = writers->start(std::move(answer.json_pieces))) {
          respond(ServerResponse{200, "application/json", {}, StreamedBody(std::move(*stream))});
        } else {
          respond(text_response(500, app::internal_error_text(stream.error())));
        }
        break;
      case app::CommandAnswer::Kind::Bytes:
        respond(ServerResponse{200, "application/octet-stream", {}, std::move(answer.bytes)});
        break;
      case app::CommandAnswer::Kind::Pieces:
        respond(ServerResponse{200, "application/octet-stream", {}, std::move(answer.pieces)});
        break;
      case app::CommandAnswer::Kind::Error:
        respond(text_response(400, std::move(answer.error)));
        break;
    }
  };
  const auto refused = router_.route(call, answered);
  wipe(call.arguments_json);  // the back-end holds its own copy
  if (refused) respond(text_response(refused->status, std::move(refused->text)));
}

// The request is queued first and then checked, so events that were already waiting are answered
// at once. After a stop, stopping_ makes it answer immediately instead of waiting. The timer is
// woken because it may be sleeping without a deadline, as it does when no request waits.
void LoopbackHost::handle_events(const std::string& window, std::function<void(ServerResponse)> respond) {
  std::vector<std::function<void()>> answers;
  {
    std::lock_guard lock(mutex_);
    event_waiters_.push_back({window, std::chrono::steady_clock::now() + kEventWait, std::move(respond)});
    answers = take_answerable_waiters(stopping_);
  }
  waiters_changed_.notify_all();
  for (auto& answer : answers) answer();
}

std::vector<std::function<void()>> LoopbackHost::take_answerable_waiters(bool all) {
  std::vector<std::function<void()>> answers;
  const auto now = std::chrono::steady_clock::now();
  for (auto waiter = event_waiters_.begin(); waiter != event_waiters_.end();) {
    auto& waiting = events_[waiter->window];
    // A waiter is kept only if its window has no events and its time is not over. If two requests
    // wait for the same window, the older one takes the whole queue and the newer one goes on
    // waiting; an expired one gets an empty array.
    if (!all && waiting.empty() && waiter->until > now) {
      ++waiter;
      continue;
    }
    Json batch = Json::array();
    while (!waiting.empty()) {
      batch.push_back(std::move(waiting.front()));
      waiting.pop_front();
    }
    answers.push_back([respond = std::move(waiter->respond), batch = std::move(batch)] { respond(json_response(batch)); });
    waiter = event_waiters_.erase(waiter);
  }
  return answers;
}

// Sleeps until the earliest deadline, or without limit when nobody waits. Waking early does no
// harm, because the deadlines are compared with the clock again. The lock is dropped while answers
// are sent, and stopping_ is read again once it is retaken.
void LoopbackHost::answer_expired_waiters() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (event_waiters_.empty()) {
      waiters_changed_.wait(lock);
    } else {
      auto next = event_waiters_.front().until;
      for (const EventWaiter& waiter : event_waiters_) next = std::min(next, waiter.until);
      waiters_changed_.wait_until(lock, next);
    }
    if (stopping_) break;
    auto answers = take_answerable_waiters(false);
    lock.unlock();
    for (auto& answer : answers) answer();
    lock.lock();
  }
}

ServerResponse LoopbackHost::handle_control(const ServerRequest& request) {
  // Only the test process, never a page: pages send an Origin, and cannot know the token.
  if (!header_value(request.headers, "Origin").empty() ||
      !invoke_key_matches(control_token_, header_value(request.headers, "X-Tavro-Control")))
    return text_response(403, "control token missing or wrong");
  std::string command = request.path.substr(kControlPrefix.size());
  if (command == "log") {
    std::lock_guard lock(mutex_);
    // The JSON text is made before the lock is released, so no entry can be added halfway through.
    return json_response(log_);
  }
  auto body = parse_json_strict(request.body.empty() ? std::string_view("{}") : std::string_view(request.body));
  if (!body || !body->is_object()) return text_response(400, "control body must be a JSON object");
  if (command == "emit") {
    // A missing window becomes an empty string, which emit takes as every window in the log.
    emit(body->value("window", std::string()), body->value("event", std::string()), body->value("payload", Json()));
    return json_response(nullptr);
  }
  if (command == "http") {
    HttpResponse response;
    response.status = body->value("status", 200L);
    std::string text = body->value("body", std::string());
    response.body.assign(text.begin(), text.end());
    const Json headers = body->value("headers", Json::object());
    for (const auto& [name, value] : headers.items())
      if (value.is_string()) response.headers.emplace_back(name, value.get<std::string>());
    transport_->script(body->value("url", std::string()), std::move(response));
    return json_response(nullptr);
  }
  if (command == "launch") {
    auto url = new_launch_url(body->value("window", std::string("main")));
    if (!url) return text_response(400, url.error());
    return json_response(Json{{"url", *url}});
  }
  // The commands below touch the shared state directly. Those above are handled before this lock
  // because emit and new_launch_url lock mutex_ themselves.
  std::lock_guard lock(mutex_);
  if (command == "dialog") {
    for (const Json& answer : body->value("answers", Json::array())) dialog_answers_.push_back(answer);
    return json_response(nullptr);
  }
  if (command == "installer") {
    // The answer replaces the earlier one and serves every later installer run, unlike dialog
    // answers, which are queued and used once each.
    installer_answer_ = *body;
    return json_response(nullptr);
  }
  if (command == "window") {
    log_["windows"].push_back(body->value("label", std::string()));
    return json_response(nullptr);
  }
  return text_response(404, "unknown control command: " + command);
}

// Open and save dialogs draw from one queue in the order posted. With ["/a", null] scripted, the
// first dialog gets "/a", the second null, and a third null again because the queue is empty.
Json LoopbackHost::scripted_dialog_answer(const std::string& kind, const Json& options) {
  std::lock_guard lock(mutex_);
  log_["dialogs"].push_back(Json{{"kind", kind}, {"options", options}});
  if (dialog_answers_.empty()) return nullptr;  // nothing scripted: the user cancelled
  Json answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  return answer;
}

void LoopbackHost::open_dialog(const std::string&, const Json& options, std::function<void(Json)> done) {
  done(scripted_dialog_answer("open", options));
}

void LoopbackHost::save_dialog(const std::string&, const Json& options, std::function<void(Json)> done) {
  done(scripted_dialog_answer("save", options));
}

Result<Unit, std::string> LoopbackHost::open_external(const std::string& address) {
  record("shellOpen", address);
  return Unit{};
}

Result<Unit, std::string> LoopbackHost::open_path(const std::string& path) {
  record("openPath", path);
  return Unit{};
}

void LoopbackHost::add_viewer_window() { record("windows", "viewer-" + app::new_uuid_v4()); }

Result<Unit, std::string> LoopbackHost::open_viewer_window() {
  {
    std::lock_guard lock(mutex_);
    long open = 0;
    // Each comparison adds or subtracts 0 or 1, so three viewer labels opened and one closed leave
    // 2. The block ends before add_viewer_window, which locks mutex_ again through record.
    for (const Json& label : log_["windows"]) open += label.get<std::string>().starts_with("viewer-");
    for (const Json& label : log_["closed"]) open -= label.get<std::string>().starts_with("viewer-");
    if (open >= static_cast<long>(kMaxViewerWindows))
      return fail("at most " + std::to_string(kMaxViewerWindows) + " viewer windows can be open");
  }
  add_viewer_window();
  return Unit{};
}

Result<Unit, std::string> LoopbackHost::close_window(const std::string& window) {
  record("closed", window);
  return Unit{};
}

Result<Unit, std::string> LoopbackHost::print_window(const std::string& window) {
  record("printed", window);
  return Unit{};
}

void LoopbackHost::restart() { record("restarts", true); }

// A copy of the event is queued for each matching label in the log; a label not found there
// receives nothing. Without a waiting request, the event stays queued until that window's next
// poll.
void LoopbackHost::emit(const std::string& window, const std::string& event, const Json& payload) {
  std::vector<std::function<void()>> answers;
  {
    std::lock_guard lock(mutex_);
    Json entry{{"event", event}, {"payload", payload}};
    for (const Json& label : log_["windows"])
      if (window.empty() || label == window) events_[label.get<std::string>()].push_back(entry);
    answers = take_answerable_waiters(false);
  }
  for (auto& answer : answers) answer();
}

Result<WaitForInstaller, std::string> LoopbackHost::run_installer(const std::string& file, const std::string& mode) {
  Json answer;
  {
    std::lock_guard lock(mutex_);
    log_["installs"].push_back(Json{{"file", file}, {"mode", mode}});
    answer = installer_answer_;
  }
  auto ok = answer.find("ok");
  // Only an explicit false fails: a missing "ok" counts as success. {"ok": false, "error": "disk
  // full"} fails with "disk full", and an error that is absent or not a string gives "installer
  // failed".
  if (ok == answer.end() || *ok != false) return WaitForInstaller([] {});  // the scripted installer ends at once
  auto error = answer.find("error");
  return fail(error != answer.end() && error->is_string() ? error->get<std::string>() : std::string("installer failed"));
}

std::string LoopbackHost::shell_version() const { return "tavro-loopback-host/1.0"; }

}  // namespace tavro::shell
