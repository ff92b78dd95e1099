#pragma once

#include <functional>

namespace tavro::shell {

// Runs work on the GTK main loop; safe to call from any thread.
void post_to_main(std::function<void()> work);

}  // namespace tavro::shell
