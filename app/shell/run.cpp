#include "app/shell/run.hpp"

#include <pthread.h>

#include <atomic>
#include <iostream>
#include <optional>

#include "app/dispatch/dispatcher.hpp"
#include "app/files/print_file.hpp"
#include "app/shell/assets/build_context.hpp"
#include "app/shell/core/invoke_key.hpp"
#include "app/shell/gtk/desktop_shell.hpp"
#include "core/support/malloc_arenas.hpp"

namespace tavro::shell {

namespace {

// The status of a start that could not complete.
constexpr int kFailedStart = 101;
// The configuration is built on a thread with this stack, as large as its builder may need.
constexpr std::size_t kConfigurationStack = 8u << 20;

struct ConfigurationJob {
  std::optional<Result<ShellConfig, std::string>> result;
};

// Builds the configuration on its own thread with an 8 MiB stack and waits for it.
std::optional<Result<ShellConfig, std::string>> build_configuration() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigurationStack);
  ConfigurationJob job;
  pthread_t thread;
  int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "build_context");
        static_cast<ConfigurationJob*>(data)->result.emplace(build_context());
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) return std::nullopt;
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace

int run() {
  limit_malloc_arenas();
  auto key = make_invoke_key();
  if (!key) {
    std::cerr << "Erro ao executar a aplicação tavro-shell: " << key.error() << "\n";
    return kFailedStart;
  }

  app::remove_old_print_files_at_start();
  auto state = std::make_shared<app::AppState>();
  std::atomic<DesktopShell*> shell_slot{nullptr};
  app::ShellHooks hooks;
  hooks.open_new_window = [&shell_slot]() -> Result<Unit, std::string> {
    if (DesktopShell* shell = shell_slot.load()) return shell->open_viewer_window();
    return fail(std::string("a janela principal ainda não está pronta"));
  };
  hooks.open_print_file = [&shell_slot](const std::string& path) -> Result<Unit, std::string> {
    if (DesktopShell* shell = shell_slot.load()) return shell->open_path(path);
    return fail(std::string("a janela principal ainda não está pronta"));
  };
  hooks.emit_event = [&shell_slot](const std::string& event, const Json& payload) {
    if (DesktopShell* shell = shell_slot.load()) shell->emit("", event, payload);
  };
  // Ended before the shell: the answers of running commands reach a shell that is still whole.
  std::optional<app::Dispatcher> dispatcher(std::in_place, state, hooks);

  auto configuration = build_configuration();
  if (!configuration) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return kFailedStart;
  }
  if (!*configuration) {
    std::cerr << "the generated configuration failed during its creation: " << configuration->error() << "\n";
    return kFailedStart;
  }

  DesktopShell shell(std::move(configuration->value()), std::move(*key),
                     [&dispatcher](std::string_view name, std::string_view arguments, app::AnswerHandler done) {
                       return dispatcher && dispatcher->dispatch_in_pieces(name, arguments, std::move(done));
                     });
  shell_slot = &shell;
  int status = shell.run();
  shell_slot = nullptr;
  dispatcher.reset();  // waits for every accepted command; their answers to the page are dropped
  if (status != 0) {
    std::cerr << "Erro ao executar a aplicação tavro-shell: the event loop ended with status " << status << "\n";
    return kFailedStart;
  }
  return 0;
}

}  // namespace tavro::shell
