#pragma once

#include <functional>

namespace tavro::shell {

// Marks the calling thread as the one that runs the GTK main loop; work may be queued from now on.
void main_loop_started();
// Marks the end of the main loop: work queued from now on, or still queued, is dropped, never run.
void main_loop_ended();

// Queues work for the GTK main loop; safe to call from any thread, never runs work on the caller.
void post_to_main(std::function<void()> work);

// In debug builds, stops the process when called off the main loop's thread: GTK and WebKit may only
// be called there. Every function that calls them starts with it.
void expect_main_thread();

}  // namespace tavro::shell
