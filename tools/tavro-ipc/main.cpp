#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "tools/tavro-ipc/ipc_session.hpp"

namespace {

// Answers carrying a sheet's fonts or geometry run to megabytes: with room for them in the pipe, the
// host writes one out without stopping for the reader at every 64 KiB. Standard output that is no pipe,
// or a system that allows less, keeps its size.
constexpr int kAnswerPipeBytes = 1 << 20;

constexpr const char* kHelp = R"(tavro-ipc: the command dispatcher of Tavro 2D without a window.

Reads one call per line on standard input:
  {"cmd": "open_file", "args": {"path": "/tmp/plan.dwfx"}}
("args" may be left out; blank lines are skipped) and writes one line per call on standard output,
in the order of the calls; each call is answered before the next line is read:
  {"ok": RESULT}      the command's JSON result (null for commands without one)
  {"bytes": BASE64}   a binary result (get_page_geometry_bin, get_font), standard padded base64
  {"err": TEXT}       the command's error text, or a line that is not a call or names no command
All calls share one application state, as the windows of the desktop application do. The
executable is built at bin/tavro-ipc in the build directory.
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    (help ? std::cout : std::cerr) << kHelp;
    return help ? 0 : 2;
  }
  std::ios::sync_with_stdio(false);
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kAnswerPipeBytes);
  tavro::app::Dispatcher dispatcher(std::make_shared<tavro::app::AppState>(), {});
  tavro::ipc::run_ipc_session(dispatcher, std::cin, std::cout);
  std::cout.flush();
#ifndef __SANITIZE_ADDRESS__
  // Every call has been answered, so nothing is left to finish: the system frees the pools and the
  // documents at once instead of their being taken down one by one. (The leak check needs the
  // ordinary end.)
  std::_Exit(std::cout ? 0 : 1);
#endif
  return std::cout ? 0 : 1;
}
