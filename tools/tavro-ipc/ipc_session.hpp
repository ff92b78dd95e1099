#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "app/dispatch/dispatcher.hpp"

namespace tavro::ipc {

// Reads one call per line, {"cmd": NAME, "args": {...}} ("args" may be left out; blank lines are
// skipped) and writes its answer line before reading the next, so a script sees each call's effects
// in the calls that follow it. Returns at the end of the input.
void run_ipc_session(app::Dispatcher& dispatcher, std::istream& input, std::ostream& output);

}  // namespace tavro::ipc
