#include "app/shell/core/piece_stream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace tavro::shell {

namespace {

// How often a writer waiting for its reader looks whether it should stop.
constexpr int kStopCheckMs = 250;
// Small pieces (a sheet's SVG comes an element at a time) are gathered into sends of about this size.
constexpr std::size_t kGatherBytes = 64 * 1024;

// Thrown out of the pieces when the reader went away or the writers stop.
struct WritingStopped {};

// Sends all of bytes, waiting while the reader is behind.
void send_all(int socket, std::string_view bytes, const std::atomic<bool>& stopping) {
  while (!bytes.empty()) {
    if (stopping) throw WritingStopped{};
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{socket, POLLOUT, 0};
      poll(&writable, 1, kStopCheckMs);
      continue;
    }
    throw WritingStopped{};  // the reader closed its end
  }
}

}  // namespace

PieceStream::PieceStream(int socket, std::shared_ptr<const std::atomic<bool>> complete)
    : socket_(socket), complete_(std::move(complete)) {}

PieceStream::~PieceStream() {
  if (socket_ >= 0) close(socket_);
}

int PieceStream::release() { return std::exchange(socket_, -1); }

PieceWriters::PieceWriters() : writers_(std::max(kMinWriters, 2 * std::thread::hardware_concurrency())) {}

PieceWriters::~PieceWriters() { stop(); }

Result<std::unique_ptr<PieceStream>, std::string> PieceWriters::start(app::JsonPieces pieces) {
  if (stopping_) return fail(std::string("the answer writers have stopped"));
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return fail(std::string("socketpair: ") + std::strerror(errno));
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  shutdown(ends[0], SHUT_WR);
  shutdown(ends[1], SHUT_RD);
  auto complete = std::make_shared<std::atomic<bool>>(false);
  writers_.post([this, socket = ends[1], complete, pieces = std::move(pieces)] {
    try {
      std::string gathered;
      const auto send_gathered = [&] {
        send_all(socket, gathered, stopping_);
        gathered.clear();
      };
      pieces([&](std::string_view piece) {
        if (gathered.size() + piece.size() > kGatherBytes) send_gathered();
        if (piece.size() >= kGatherBytes) send_all(socket, piece, stopping_);
        else gathered.append(piece);
      });
      send_gathered();
      complete->store(true, std::memory_order_release);
    } catch (...) {
      // Unfinished: the reader meets the end without the whole answer.
    }
    close(socket);
  });
  return std::make_unique<PieceStream>(ends[0], std::move(complete));
}

void PieceWriters::stop() {
  stopping_ = true;
  writers_.join();
}

}  // namespace tavro::shell
