#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/dispatch/command_answer.hpp"
#include "core/support/growing_pool.hpp"
#include "core/support/result.hpp"

namespace tavro::shell {

// The reading end of a JSON answer written in pieces: a local socket that gives the answer's bytes as
// they are made, then its end. Closing it before the end stops the writer at its next piece.
class PieceStream {
 public:
  PieceStream(int socket, std::shared_ptr<const std::atomic<bool>> complete);
  ~PieceStream();
  PieceStream(const PieceStream&) = delete;
  PieceStream& operator=(const PieceStream&) = delete;

  int socket() const { return socket_; }
  // True once the writer wrote the whole answer; read after the end was met, it tells a whole answer
  // from one whose writer failed part way.
  bool complete() const { return complete_->load(std::memory_order_acquire); }
  // Hands the socket to a new owner, who closes it.
  int release();

 private:
  int socket_;
  std::shared_ptr<const std::atomic<bool>> complete_;
};

// Runs the writers of answers given in pieces, each on a thread of its own, so that an answer is passed
// on as it is made and never held whole: a writer waits while its reader is behind.
class PieceWriters {
 public:
  // Writers running at once at least; further answers wait for a free one. A writer computes its answer
  // as it writes it, so there are as many as the back-end has threads for such work.
  static constexpr unsigned kMinWriters = 8;

  PieceWriters();
  ~PieceWriters();
  PieceWriters(const PieceWriters&) = delete;
  PieceWriters& operator=(const PieceWriters&) = delete;

  // Starts writing pieces; the reading end is non-blocking.
  Result<std::unique_ptr<PieceStream>, std::string> start(app::JsonPieces pieces);
  // Stops every writer at its next piece (the readers see an unfinished answer) and waits for them.
  void stop();

 private:
  std::atomic<bool> stopping_{false};
  GrowingPool writers_;
};

}  // namespace tavro::shell
