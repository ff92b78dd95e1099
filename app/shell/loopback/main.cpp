// The loopback test host: the application's dispatcher, assets and platform services over HTTP on
// 127.0.0.1, for the browser tests. Prints one JSON line {"url", "launch", "key", "control"} when it listens and
// runs until its standard input closes or it is terminated. A test that brings HTTPS stand-ins of the
// update and web services passes
//   --connect-to host:443:127.0.0.1:port   (repeatable) requests for that host go to the stand-in
//   --ca-file file.pem                      the stand-ins' certificate authority
//   --update-public-key base64              the key its update downloads are signed with
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatch/dispatcher.hpp"
#include "app/files/print_file.hpp"
#include "app/shell/assets/build_context.hpp"
#include "app/shell/core/invoke_key.hpp"
#include "app/shell/loopback/loopback_host.hpp"
#include "app/state/document_id.hpp"
#include "core/support/malloc_arenas.hpp"

namespace {

struct Options {
  std::vector<std::string> connect_to;
  std::string ca_file;
  std::string update_public_key;
};

tavro::Result<Options, std::string> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) return tavro::fail("no value after " + name);
    std::string value = argv[++i];
    if (name == "--connect-to") options.connect_to.push_back(value);
    else if (name == "--ca-file") options.ca_file = value;
    else if (name == "--update-public-key") options.update_public_key = value;
    else return tavro::fail("unknown option " + name);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavro;
  limit_malloc_arenas();
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);  // every thread started below inherits the mask

  auto options = parse_options(argc, argv);
  auto key = shell::make_invoke_key();
  auto config = shell::build_context();
  if (!options || !key || !config) {
    std::cerr << "tavro-loopback-host: " << (!options ? options.error() : key ? config.error() : key.error()) << "\n";
    return 1;
  }
  if (!options->update_public_key.empty()) config->updater.public_key = options->update_public_key;
  std::shared_ptr<shell::HttpTransport> network;
  if (!options->connect_to.empty()) network = shell::make_curl_transport(options->ca_file, options->connect_to);
  app::remove_old_print_files_at_start();
  auto state = std::make_shared<app::AppState>();
  shell::LoopbackHost* host_slot = nullptr;
  app::ShellHooks hooks;
  hooks.open_new_window = [&host_slot]() -> Result<Unit, std::string> {
    if (host_slot) return host_slot->open_viewer_window();
    return fail(std::string("o anfitrião ainda não está pronto"));
  };
  hooks.open_print_file = [&host_slot](const std::string& path) -> Result<Unit, std::string> {
    if (host_slot) return host_slot->open_path(path);
    return fail(std::string("o anfitrião ainda não está pronto"));
  };
  hooks.emit_event = [&host_slot](const std::string& event, const Json& payload) {
    if (host_slot) host_slot->emit("", event, payload);
  };
  app::Dispatcher dispatcher(state, hooks);
  std::string control = app::new_uuid_v4();
  shell::LoopbackHost host(std::move(*config), *key, control,
                           [&dispatcher](std::string_view name, std::string_view arguments, app::AnswerHandler done) {
                             return dispatcher.dispatch_in_pieces(name, arguments, std::move(done));
                           },
                           std::move(network));
  host_slot = &host;
  auto url = host.start();
  if (!url) {
    std::cerr << "tavro-loopback-host: " << url.error() << "\n";
    return 1;
  }
  auto launch = host.new_launch_url();
  if (!launch) {
    std::cerr << "tavro-loopback-host: " << launch.error() << "\n";
    return 1;
  }
  // Only the harness reads this line: the key, the control token and the first page's launch address.
  std::cout << dump_json(Json{{"url", *url}, {"launch", *launch}, {"key", *key}, {"control", control}})
            << std::endl;

  // Ends on SIGTERM/SIGINT, or when the standard input closes (the test process went away).
  std::thread watcher([] {
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    kill(getpid(), SIGTERM);
  });
  watcher.detach();
  int received = 0;
  sigwait(&stop_signals, &received);
  host.stop();
  host_slot = nullptr;
  return 0;
}
