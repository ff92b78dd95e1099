#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/shell/core/http_client.hpp"
#include "app/shell/core/piece_stream.hpp"
#include "core/support/byte_pieces.hpp"
#include "core/support/growing_pool.hpp"
#include "core/support/result.hpp"

namespace tavro::shell {

struct ServerRequest {
  std::string method;
  std::string path;   // percent-encoded, without the query
  std::string query;  // without the "?"
  HttpHeaders headers;
  std::string body;
};

// Bytes an answer shares with their owner (a cache, a document); sent from where they lie.
using SharedBody = std::shared_ptr<const std::vector<std::uint8_t>>;
// The same, kept in pieces, sent one after another.
using PiecedBody = std::shared_ptr<const BytePieces>;
// Bytes read as they are made and sent in chunks, so that the whole body is never held; a stream whose
// writer failed part way ends the connection without the last chunk, which a client sees as an error.
using StreamedBody = std::shared_ptr<PieceStream>;

struct ServerResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  HttpHeaders headers;
  // A shared, pieced or streamed body is never null.
  std::variant<std::string, SharedBody, PiecedBody, StreamedBody> body;
};

// Answers a request, now or later, from any thread; respond must be called exactly once. An answer
// given after the server stopped is dropped.
using RequestHandler = std::function<void(ServerRequest request, std::function<void(ServerResponse)> respond)>;

// A small HTTP/1.1 server on 127.0.0.1, one request per connection. One event-loop thread reads and
// writes every connection; requests are handed to a small pool, so the thread count stays fixed
// whatever the clients do.
class LoopbackServer {
 public:
  // Request heads larger than this are not from a browser page.
  static constexpr std::size_t kMaxHeadBytes = 64u << 10;
  // Bodies are command arguments; the same cap as the desktop shell's.
  static constexpr std::size_t kMaxBodyBytes = 64u << 20;
  // Open connections at most. When all are taken, a new client takes the slot of the oldest one
  // still sending its request, so idle clients cannot lock others out.
  static constexpr std::size_t kMaxConnections = 1024;
  // A client must have sent its whole request this long after connecting, and its first byte within
  // an eighth of it; once answered, it must take some of its answer within as long.
  static constexpr std::chrono::seconds kRequestDeadline{15};
  // Threads that run the handler, started as requests come.
  static constexpr std::size_t kHandlerThreads = 2;

  explicit LoopbackServer(RequestHandler handler, std::chrono::milliseconds request_deadline = kRequestDeadline);
  ~LoopbackServer();

  // Listens on a free port of 127.0.0.1.
  Result<std::uint16_t, std::string> start();
  void stop();

 private:
  struct Answers;
  // An answer on its way out: the head, then the body where it lies (a piece at a time), or a streamed
  // body a chunk at a time.
  struct Outgoing {
    Outgoing() = default;
    explicit Outgoing(ServerResponse response);
    // The bytes being sent after the head: the body, its current piece or the current chunk.
    std::span<const char> body_bytes() const;
    std::size_t size() const { return head.size() + body_bytes().size(); }
    const PieceStream* stream() const;
    // Goes on to a pieced body's next piece, the head sent; false when there is none.
    bool next_piece();

    std::string head;
    std::variant<std::string, SharedBody, PiecedBody, StreamedBody> body;
    std::size_t piece = 0;  // pieced: the piece being sent
    std::string chunk;   // streamed: the chunk being sent
    bool ended = false;  // streamed: the chunk is the last one
  };
  struct Connection {
    // Streaming: waiting for the next bytes of a streamed answer.
    enum class Stage { Reading, Answering, Writing, Streaming };
    int socket = -1;
    std::chrono::steady_clock::time_point accepted;
    std::chrono::steady_clock::time_point written;  // while Writing: when the client last took bytes
    Stage stage = Stage::Reading;
    std::string in;
    Outgoing out;
    std::size_t sent = 0;  // of the head and body together
  };
  using Connections = std::map<std::uint64_t, Connection>;

  void run_loop();
  void accept_ready();
  void read_ready(std::uint64_t id, Connection& connection);
  void write_ready(Connection& connection);
  void stream_ready(Connection& connection);
  void start_writing(Connection& connection, Outgoing answer);
  void take_answers();
  void close_expired();
  // Closes the oldest connection still reading its request; false when there is none.
  bool free_a_slot();
  void close_connection(Connections::iterator connection);

  RequestHandler handler_;
  std::chrono::milliseconds request_deadline_;
  std::chrono::milliseconds silent_deadline_;
  int listener_ = -1;
  std::shared_ptr<Answers> answers_;
  std::thread loop_thread_;
  GrowingPool handlers_{kHandlerThreads};
  std::atomic<bool> stopping_{false};
  // Touched by the loop thread only.
  Connections connections_;
  std::uint64_t next_id_ = 0;
  std::chrono::steady_clock::time_point accept_paused_until_;
  std::vector<char> stream_buffer_;
};

}  // namespace tavro::shell
