/*
 * Serves the calls that pages make by a "service|operation" name. PlatformServices::call finds the
 * handler, checks the argument types and passes on the reply, which is called at once, from a host
 * dialog or from a job on jobs_. Requests, response bodies, update offers and installers wait in
 * maps guarded by mutex_, under ids from one counter. A web request goes through fetch, fetch_send
 * and fetch_read_body in that order, an update through check, download and install, with the rid
 * of the first step naming it in the later ones. Network transfers run without the lock held.
 */
#include "app/shell/core/platform_services.hpp"

#include <filesystem>

#include "app/files/print_file_names.hpp"
#include "app/shell/core/dialog_options.hpp"
#include "app/shell/core/page_scripts.hpp"
#include "app/shell/core/shell_open_rule.hpp"
#include "core/support/base64.hpp"

namespace tavro::shell {

namespace {

using app::AnswerHandler;
using app::CommandAnswer;

// Where the back-end writes its print files.
std::string print_folder() {
  // The error_code overload keeps a missing temporary folder from throwing out of an operation.
  std::error_code error;
  return app::print_folder_path(std::filesystem::temp_directory_path(error)).string();
}

CommandAnswer json_answer(const Json& value) { return CommandAnswer::of_json(dump_json(value)); }

// Success carries no value, so the page gets a JSON null; a failure passes on the host's or
// updater's own message.
CommandAnswer unit_answer(const Result<Unit, std::string>& result) {
  return result ? CommandAnswer::of_json("null") : CommandAnswer::of_error(result.error());
}

// The types of the arguments the operations read, by name; call() refuses a call whose arguments
// misfit before any operation runs, so the operations read only what they expect.
std::optional<std::string> argument_type_error(const Json& arguments) {
  // These keys have one meaning across the services, so a single table covers them. A key that is
  // absent passes here, and the operation decides what its absence means.
  static constexpr std::pair<const char*, const char*> kTexts[] = {
      {"path", "a text"}, {"method", "a text"}, {"url", "a text"}, {"event", "a text"}, {"__channel", "a text"}};
  for (const auto& [key, type] : kTexts) {
    auto found = arguments.find(key);
    if (found != arguments.end() && !found->is_string()) return std::string("argument ") + key + " must be " + type;
  }
  // Unlike the texts above, body may also be null, which later reads as an empty body.
  auto body = arguments.find("body");
  if (body != arguments.end() && !body->is_string() && !body->is_null()) return "argument body must be a text or null";
  auto rid = arguments.find("rid");
  // Only unsigned integers pass: -1 and 1.5 are refused, and an absent rid becomes nullopt in
  // id_argument().
  if (rid != arguments.end() && !rid->is_number_unsigned()) return "argument rid must be a whole number";
  return std::nullopt;
}

// An absent key, a null and a value of another type all read as an empty text, so callers need to
// test for emptiness only.
std::string text_argument(const Json& arguments, const char* key) {
  auto found = arguments.find(key);
  return found != arguments.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Callers turn nullopt into the same "no such ..." answer as an unknown id.
std::optional<std::uint64_t> id_argument(const Json& arguments, const char* key) {
  auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

// The id travels as rid, which the page sends back to download or install this offer. A date or
// notes text that is empty becomes null rather than "".
Json offer_json(std::uint64_t id, const UpdateOffer& offer) {
  return Json{{"rid", id},
              {"version", offer.version},
              {"currentVersion", offer.current_version},
              {"date", offer.date.empty() ? Json(nullptr) : Json(offer.date)},
              {"body", offer.notes.empty() ? Json(nullptr) : Json(offer.notes)},
              {"rawJson", offer.raw}};
}

// Headers given as a record or as a list of [name, value] pairs.
std::optional<HttpHeaders> read_headers(const Json& value) {
  // One bad entry refuses the whole set, so a request is not sent with some of its headers
  // dropped. Null gives an empty list, not a refusal.
  HttpHeaders headers;
  if (value.is_null()) return headers;
  if (value.is_object()) {
    for (const auto& [name, entry] : value.items()) {
      if (!entry.is_string()) return std::nullopt;
      headers.emplace_back(name, entry.get<std::string>());
    }
    return headers;
  }
  if (!value.is_array()) return std::nullopt;
  for (const Json& pair : value) {
    // The size is tested before the indexing. The list form can repeat a name:
    // [["Accept","a"],["Accept","b"]] gives two headers, in that order.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return std::nullopt;
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

}  // namespace

// The configuration and host are kept as references and must outlive this object. The handlers
// registered below capture this, so they must not be called after it is gone.
PlatformServices::PlatformServices(const ShellConfig& config, PlatformHost& host,
                                   std::shared_ptr<HttpTransport> transport, std::string target,
                                   std::string arch)
    : config_(config), host_(host), transport_(std::move(transport)) {
  updater_ = std::make_unique<Updater>(
      config.updater, config.product.version, std::move(target), std::move(arch), transport_,
      [this](const std::filesystem::path& file, const std::string& mode) {
        return host_.run_installer(file.string(), mode);
      });
  // This order is what service_names() and page_scripts() report, and call() takes the first
  // service whose name matches.
  register_service(dialog_service());
  register_service(shell_open_service());
  register_service(opener_service());
  register_service(http_service());
  register_service(updater_service());
  register_service(process_service());
  register_service(app_details_service());
  register_service(event_service());
  register_service(webview_service());
  register_service(window_service());
}

// The flag is set before the members are destroyed. jobs_ goes first of them, and its running
// transfers hold a pointer to stopping_, so they can stop early instead of holding up the close.
PlatformServices::~PlatformServices() { stopping_ = true; }

void PlatformServices::register_service(Service service) { services_.push_back(std::move(service)); }

std::vector<std::string> PlatformServices::service_names() const {
  std::vector<std::string> names;
  for (const Service& service : services_) names.push_back(service.name);
  return names;
}

// Services with an empty script are left out, so this list can be shorter than service_names().
std::vector<std::string> PlatformServices::page_scripts() const {
  std::vector<std::string> scripts;
  for (const Service& service : services_)
    if (!service.page_script.empty()) scripts.push_back(service.page_script);
  return scripts;
}

// False means that reply was not called and the caller still has to answer. True means that the
// call was taken over, even if the answer is a refusal of its arguments.
bool PlatformServices::call(const PlatformCall& call, AnswerHandler reply) {
  // The name is split at the first bar: "http|fetch_send" gives the service "http" and the
  // operation "fetch_send". Without a bar no service can match.
  std::size_t bar = call.operation.find('|');
  if (bar == std::string::npos) return false;
  std::string_view service_name = std::string_view(call.operation).substr(0, bar);
  std::string_view operation = std::string_view(call.operation).substr(bar + 1);
  for (const Service& service : services_) {
    if (service.name != service_name) continue;
    // The operations map has a transparent comparison, so the view is looked up without building a
    // string.
    auto handler = service.operations.find(operation);
    if (handler == service.operations.end()) return false;
    if (auto error = argument_type_error(call.arguments)) {
      reply(CommandAnswer::of_error(*error));
      return true;
    }
    // The handler gets the call by reference and may answer after this returns, so one that works
    // later must copy what it needs from the call.
    handler->second(call, std::move(reply));
    return true;
  }
  return false;
}

// Progress is optional: when the page named no channel the message is dropped and the operation
// goes on.
void PlatformServices::emit_channel(const PlatformCall& call, const Json& message) {
  std::string channel = text_argument(call.arguments, "__channel");
  if (!channel.empty()) host_.emit(call.window, "__channel:" + channel, message);
}

std::optional<std::uint64_t> PlatformServices::store_fetch(Fetch fetch) {
  std::lock_guard lock(mutex_);
  // Requests not yet sent and response bodies not yet read share one limit: with 40 of the first
  // and 24 of the second the count is 64, and the next fetch is refused.
  if (fetches_.size() + bodies_.size() >= kMaxOpenFetches) return std::nullopt;
  std::uint64_t id = next_id_++;
  fetches_.emplace(id, std::move(fetch));
  return id;
}

// Both operations run the same three steps: checked() validates the options, claim() reserves the
// window, and answered() wraps the reply so that the reservation ends with the host's answer.
PlatformServices::Service PlatformServices::dialog_service() {
  Service service{"dialog", std::string(page_scripts::kDialogs), {}};
  // Only options of the right types reach the host's dialogs.
  auto checked = [](const PlatformCall& call, const AnswerHandler& reply) -> std::optional<Json> {
    auto found = call.arguments.find("options");
    // Missing or null options count as an empty record, so a page can ask for a plain dialog.
    Json options = found == call.arguments.end() || found->is_null() ? Json::object() : *found;
    if (auto error = dialog_options_error(options)) {
      reply(CommandAnswer::of_error(*error));
      return std::nullopt;
    }
    return options;
  };
  // One dialog at a time per window: a page cannot stack native dialogs.
  auto answered = [this](const PlatformCall& call, AnswerHandler reply) {
    // The window name is copied because the host may answer after the call has ended. The window
    // is released before the reply, so a page that reacts to the answer by opening another dialog
    // is not refused.
    return [this, window = call.window, reply = std::move(reply)](Json answer) {
      {
        std::lock_guard lock(mutex_);
        dialog_windows_.erase(window);
      }
      reply(json_answer(answer));
    };
  };
  auto claim = [this](const PlatformCall& call, const AnswerHandler& reply) {
    std::lock_guard lock(mutex_);
    // insert() reports false in second when the window is already in the set, so testing and
    // claiming are one step under the lock.
    if (dialog_windows_.insert(call.window).second) return true;
    reply(CommandAnswer::of_error("a dialog is already open in window " + call.window));
    return false;
  };
  service.operations["open"] = [this, checked, claim, answered](const PlatformCall& call, AnswerHandler reply) {
    // The options are checked before the claim. The other way round, refused options would leave
    // the window claimed with no host answer to release it.
    if (auto options = checked(call, reply); options && claim(call, reply))
      host_.open_dialog(call.window, *options, answered(call, std::move(reply)));
  };
  service.operations["save"] = [this, checked, claim, answered](const PlatformCall& call, AnswerHandler reply) {
    // Same order as in "open", and both share dialog_windows_, so an open dialog also keeps a save
    // dialog from appearing in the same window.
    if (auto options = checked(call, reply); options && claim(call, reply))
      host_.save_dialog(call.window, *options, answered(call, std::move(reply)));
  };
  return service;
}

PlatformServices::Service PlatformServices::shell_open_service() {
  Service service{"shell", std::string(page_scripts::kShellOpen), {}};
  service.operations["open"] = [this](const PlatformCall& call, AnswerHandler reply) {
    std::string address = text_argument(call.arguments, "path");
    // Both the configuration switch and the address rule must agree. A missing path reads as an
    // empty text, which the rule refuses.
    if (!config_.shell_open_allowed || !shell_open_allowed(address)) {
      reply(CommandAnswer::of_error("address not allowed to be opened: " + address));
      return;
    }
    // The host gets the reduced address, not the page's text: address_to_open() drops mailto
    // parameters that are not on its list.
    reply(unit_answer(host_.open_external(address_to_open(address))));
  };
  return service;
}

PlatformServices::Service PlatformServices::opener_service() {
  Service service{"opener", std::string(page_scripts::kLinkOpener), {}};
  service.operations["open_path"] = [this](const PlatformCall& call, AnswerHandler reply) {
    std::string path = text_argument(call.arguments, "path");
    // The folder is worked out anew for each call, and a path that does not resolve to a print
    // file directly in it is refused before the host sees it.
    if (!open_path_allowed(path, print_folder())) {
      reply(CommandAnswer::of_error("only print files can be opened: " + path));
      return;
    }
    reply(unit_answer(host_.open_path(path)));
  };
  return service;
}

// "fetch" only checks and stores a request and answers its rid. "fetch_send" does the transfer and
// answers status and headers, and "fetch_read_body" hands over the bytes. The two cancel
// operations drop what is stored before or after the transfer.
PlatformServices::Service PlatformServices::http_service() {
  Service service{"http", "", {}};
  service.operations["fetch"] = [this](const PlatformCall& call, AnswerHandler reply) {
    Fetch fetch;
    fetch.request.method = text_argument(call.arguments, "method");
    if (fetch.request.method.empty()) fetch.request.method = "GET";
    fetch.request.url = text_argument(call.arguments, "url");
    // The scope is tested before anything is stored, so the page learns of a refused url from
    // "fetch" itself.
    if (!config_.http_scope.allows(fetch.request.url)) {
      reply(CommandAnswer::of_error("url not allowed on the configured scope: " + fetch.request.url));
      return;
    }
    // A call without headers yields null here, which read_headers() takes as no headers. An empty
    // optional means malformed ones.
    auto headers = read_headers(call.arguments.value("headers", Json()));
    if (!headers) {
      reply(CommandAnswer::of_error("request headers are not valid"));
      return;
    }
    fetch.request.headers = std::move(*headers);
    if (auto refusal = request_refusal(fetch.request)) {
      reply(CommandAnswer::of_error(*refusal));
      return;
    }
    std::string body = text_argument(call.arguments, "body");
    if (!body.empty()) {
      // The body comes as base64, and the limit counts the decoded bytes: 16u << 20 is 16,777,216.
      // An empty text skips this and sends no body.
      auto bytes = base64_decode(body);
      if (!bytes || bytes->size() > kMaxFetchBodyBytes) {
        reply(CommandAnswer::of_error("request body is not valid"));
        return;
      }
      fetch.request.body = std::move(*bytes);
    }
    // No id comes back when the shared limit of open requests and unread bodies is reached.
    auto id = store_fetch(std::move(fetch));
    reply(id ? json_answer(*id) : CommandAnswer::of_error("too many open requests"));
  };
  service.operations["fetch_send"] = [this](const PlatformCall& call, AnswerHandler reply) {
    auto id = id_argument(call.arguments, "rid");
    std::optional<HttpRequest> request;
    {
      // The request is taken out of the map under the lock, so of two sends with the same rid the
      // second finds nothing and is refused.
      std::lock_guard lock(mutex_);
      // A missing rid is treated like an unknown one.
      auto found = id ? fetches_.find(*id) : fetches_.end();
      if (found != fetches_.end()) {
        request = std::move(found->second.request);
        fetches_.erase(found);
      }
    }
    if (!request) {
      reply(CommandAnswer::of_error("no such request"));
      return;
    }
    // The transfer runs as a job so that the caller's thread is not held. The job owns the request
    // and a copy of reply, since the call may be over by then.
    jobs_.run([this, request = std::move(*request), reply, id = *id]() mutable {
      HttpLimits limits;
      limits.max_body_bytes = kMaxFetchBodyBytes;
      // The destructor sets this flag, which ends a running transfer when the shell closes.
      limits.cancel = &stopping_;
      // The client gets the configured scope as well, apart from the check made in "fetch".
      HttpClient client(config_.http_scope, transport_, limits);
      auto response = client.send(std::move(request));
      if (!response) {
        reply(CommandAnswer::of_error(response.error()));
        return;
      }
      Json headers = Json::array();
      for (const auto& [name, value] : response->headers) headers.push_back(Json::array({name, value}));
      {
        std::lock_guard lock(mutex_);
        // The body is stored before the reply goes out, because the page may ask for it as soon as
        // it has the rid. It keeps the id of its request.
        bodies_[id] = std::move(response->body);
      }
      reply(json_answer(Json{{"status", response->status},
                             {"statusText", ""},
                             {"url", response->url},
                             {"headers", headers},
                             {"rid", id}}));
    });
  };
  service.operations["fetch_read_body"] = [this](const PlatformCall& call, AnswerHandler reply) {
    auto id = id_argument(call.arguments, "rid");
    std::lock_guard lock(mutex_);
    auto found = id ? bodies_.find(*id) : bodies_.end();
    if (found == bodies_.end()) {
      reply(CommandAnswer::of_error("no such response"));
      return;
    }
    // The body is moved out and its entry erased, so it can be read once; a second read gets "no
    // such response". This also frees its place in the limit.
    std::vector<std::uint8_t> body = std::move(found->second);
    bodies_.erase(found);
    reply(CommandAnswer::of_bytes(std::move(body)));
  };
  service.operations["fetch_cancel"] = [this](const PlatformCall& call, AnswerHandler reply) {
    auto id = id_argument(call.arguments, "rid");
    std::lock_guard lock(mutex_);
    // Only a request still waiting to be sent is in this map. An unknown or already sent rid is no
    // error and gets the same null.
    if (id) fetches_.erase(*id);
    reply(json_answer(nullptr));
  };
  service.operations["fetch_cancel_body"] = [this](const PlatformCall& call, AnswerHandler reply) {
    auto id = id_argument(call.arguments, "rid");
    std::lock_guard lock(mutex_);
    // A page that does not want the body calls this to free its memory and its place among the
    // open fetches.
    if (id) bodies_.erase(*id);
    reply(json_answer(nullptr));
  };
  return service;
}

PlatformServices::Service PlatformServices::updater_service() {
  Service service{"updater", "", {}};
  // Three outcomes reach the page: an error text, null when there is nothing newer, or the offer
  // with its rid.
  service.operations["check"] = [this](const PlatformCall&, AnswerHandler reply) {
    jobs_.run([this, reply] {
      auto offer = updater_->check();
      if (!offer) {
        reply(CommandAnswer::of_error(offer.error()));
        return;
      }
      if (!*offer) {
        reply(json_answer(nullptr));
        return;
      }
      std::lock_guard lock(mutex_);
      // Ids only grow and the map is sorted by them, so begin() is the oldest offer. With ids 3,
      // 5, 8, 9 and 12 stored, 3 is dropped and four remain.
      std::uint64_t id = next_id_++;
      offers_[id] = **offer;
      while (offers_.size() > kMaxStoredOffers) offers_.erase(offers_.begin());  // the oldest go
      reply(json_answer(offer_json(id, **offer)));
    });
  };
  // Shared body of the three operations below. Download alone keeps the bytes for later, install
  // alone uses bytes kept earlier, and both together pass the bytes straight on without storing
  // them.
  auto start = [this](const PlatformCall& call, AnswerHandler reply, bool download, bool install) {
    auto id = id_argument(call.arguments, "rid");
    std::optional<UpdateOffer> offer;
    std::optional<std::vector<std::uint8_t>> downloaded;
    {
      // Offer and bytes are copied, not moved, so the stored ones remain and a failed install can
      // be tried again with the same rid.
      std::lock_guard lock(mutex_);
      auto found = id ? offers_.find(*id) : offers_.end();
      if (found != offers_.end()) offer = found->second;
      auto bytes = id ? downloads_.find(*id) : downloads_.end();
      if (bytes != downloads_.end()) downloaded = bytes->second;
    }
    // Missing bytes matter only when this run does not download them itself; an install before its
    // download is refused here.
    if (!offer || (!download && !downloaded)) {
      reply(CommandAnswer::of_error(offer ? "the update is not downloaded" : "no such update"));
      return;
    }
    // The call is captured by value because emit_channel() needs its window and channel while the
    // job runs.
    jobs_.run([this, call, reply, id = *id, offer = std::move(*offer), downloaded = std::move(downloaded),
               download, install]() mutable {
      if (download) {
        DownloadProgress progress{
            [&](std::size_t total) {
              // A total of 0 stands for an unknown length and is sent as null.
              emit_channel(call, Json{{"event", "Started"},
                                      {"data", {{"contentLength", total ? Json(total) : Json(nullptr)}}}});
            },
            [&](std::size_t piece) {
              emit_channel(call, Json{{"event", "Progress"}, {"data", {{"chunkLength", piece}}}});
            },
            [&] { emit_channel(call, Json{{"event", "Finished"}}); }};
        // Updater::download() checks the signature before it returns, so bytes that fail it are
        // not kept for an install.
        auto bytes = updater_->download(offer, progress, &stopping_);
        if (!bytes) {
          reply(CommandAnswer::of_error(bytes.error()));
          return;
        }
        downloaded = std::move(*bytes);
      }
      if (!install) {
        std::lock_guard lock(mutex_);
        downloads_.clear();  // installers are large: only the latest download is kept
        // Stored under the offer's rid, so "install" finds both by the same number. A download of
        // another offer makes this one unavailable.
        downloads_[id] = std::move(*downloaded);
        reply(json_answer(nullptr));
        return;
      }
      // install() returns once the installer has started and leaves the waiting to a thread of its
      // own, so success here does not mean that the installer has finished.
      reply(unit_answer(updater_->install(offer, *downloaded)));
    });
  };
  service.operations["download"] = [start](const PlatformCall& call, AnswerHandler reply) {
    start(call, std::move(reply), true, false);
  };
  service.operations["install"] = [start](const PlatformCall& call, AnswerHandler reply) {
    start(call, std::move(reply), false, true);
  };
  service.operations["download_and_install"] = [start](const PlatformCall& call, AnswerHandler reply) {
    start(call, std::move(reply), true, true);
  };
  return service;
}

PlatformServices::Service PlatformServices::process_service() {
  Service service{"process", "", {}};
  service.operations["restart"] = [this](const PlatformCall&, AnswerHandler reply) {
    // The answer goes out first, since a restart may leave nobody to send it.
    reply(json_answer(nullptr));
    host_.restart();
  };
  return service;
}

namespace {

// An operation that always answers the same value.
auto constant_answer(Json value) {
  // The handler holds its own copy of the value, made when the service is registered.
  return [value](const PlatformCall&, AnswerHandler reply) { reply(json_answer(value)); };
}

}  // namespace

// The product's details are fixed at registration, while the shell version is asked of the host on
// each call.
PlatformServices::Service PlatformServices::app_details_service() {
  Service service{"app", "", {}};
  const ProductInfo& product = config_.product;
  service.operations["name"] = constant_answer(product.name);
  service.operations["version"] = constant_answer(product.version);
  service.operations["identifier"] = constant_answer(product.identifier);
  service.operations["bundle_type"] = constant_answer(nullptr);
  service.operations["supports_multiple_windows"] = constant_answer(true);
  // Both listener operations just answer null and keep no state.
  service.operations["register_listener"] = constant_answer(nullptr);
  service.operations["remove_listener"] = constant_answer(nullptr);
  service.operations["shell_version"] = [this](const PlatformCall&, AnswerHandler reply) {
    reply(json_answer(host_.shell_version()));
  };
  return service;
}

PlatformServices::Service PlatformServices::event_service() {
  Service service{"event", "", {}};
  // Hands out a fresh number from the counter shared with requests and offers; nothing is recorded
  // under it here.
  service.operations["listen"] = [this](const PlatformCall&, AnswerHandler reply) {
    std::lock_guard lock(mutex_);
    reply(json_answer(next_id_++));
  };
  service.operations["emit"] = [this](const PlatformCall& call, AnswerHandler reply) {
    // A missing event reads as empty and is refused too. "drag-enter" is refused by its prefix,
    // while "saved" passes.
    std::string event = text_argument(call.arguments, "event");
    // "__" names are the bridge's channels and "drag-" names the shell's file drops: a page sends neither.
    if (event.empty() || event.starts_with("__") || event.starts_with("drag-")) {
      reply(CommandAnswer::of_error("event name is not valid: " + event));
      return;
    }
    // The window name is left empty instead of naming the caller's window, and a missing payload
    // is sent as null.
    host_.emit("", event, call.arguments.value("payload", Json()));
    reply(json_answer(nullptr));
  };
  return service;
}

PlatformServices::Service PlatformServices::webview_service() {
  Service service{"webview", "", {}};
  // The page's arguments are ignored: it can ask for a viewer window but not choose its address or
  // size.
  service.operations["create_webview"] = [this](const PlatformCall&, AnswerHandler reply) {
    reply(unit_answer(host_.open_viewer_window()));
  };
  // Print acts on the window the call came from; a page cannot name another.
  service.operations["print"] = [this](const PlatformCall& call, AnswerHandler reply) {
    reply(unit_answer(host_.print_window(call.window)));
  };
  return service;
}

PlatformServices::Service PlatformServices::window_service() {
  Service service{"window", "", {}};
  // Opens the same viewer window as create_webview, again without reading the arguments.
  service.operations["create"] = [this](const PlatformCall&, AnswerHandler reply) {
    reply(unit_answer(host_.open_viewer_window()));
  };
  // Closes the calling window, whatever the arguments say.
  service.operations["close"] = [this](const PlatformCall& call, AnswerHandler reply) {
    reply(unit_answer(host_.close_window(call.window)));
  };
  return service;
}

}  // namespace tavro::shell
