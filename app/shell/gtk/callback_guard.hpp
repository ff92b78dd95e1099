#pragma once

#include <glib.h>

#include <exception>
#include <utility>

namespace tavro::shell {

// Runs the C++ side of a GTK, GLib or WebKit callback. An exception must not unwind through C frames
// (it would end the process), so one is logged and the callback answers fallback instead.
template <typename Work, typename Answer>
Answer guard_callback(const char* where, Work&& work, Answer fallback) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& error) {
    g_warning("%s: %s", where, error.what());
  } catch (...) {
    g_warning("%s: unknown exception", where);
  }
  return fallback;
}

template <typename Work>
void guard_callback(const char* where, Work&& work) noexcept {
  guard_callback(where, [&] { std::forward<Work>(work)(); return true; }, false);
}

}  // namespace tavro::shell
