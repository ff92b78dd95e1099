#include "app/shell/gtk/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

#include "app/shell/gtk/callback_guard.hpp"

namespace tavro::shell {
namespace {

std::atomic<bool> loop_running{false};
std::atomic<std::thread::id> loop_thread{};

}  // namespace

void main_loop_started() {
  loop_thread = std::this_thread::get_id();
  loop_running = true;
}

void main_loop_ended() { loop_running = false; }

void post_to_main(std::function<void()> work) {
  if (!loop_running) return;
  // An idle source on the default context, rather than g_main_context_invoke, which runs the work at
  // once on a caller that can take the context (any thread, once the loop has ended).
  auto* boxed = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        if (loop_running)
          guard_callback("main-loop work", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void expect_main_thread() {
#ifndef NDEBUG
  if (std::this_thread::get_id() != loop_thread.load())
    g_error("GTK or WebKit called off the main thread");  // aborts
#endif
}

}  // namespace tavro::shell
