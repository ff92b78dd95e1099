#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/core/http_client.hpp"
#include "core/support/result.hpp"

namespace tavro::shell {

struct ServerRequest {
  std::string method;
  std::string path;   // percent-encoded, without the query
  std::string query;  // without the "?"
  HttpHeaders headers;
  std::string body;
};

struct ServerResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  HttpHeaders headers;
  std::string body;
};

// Answers a request, now or later, from any thread; respond must be called exactly once.
using RequestHandler = std::function<void(ServerRequest request, std::function<void(ServerResponse)> respond)>;

// A small HTTP/1.1 server on 127.0.0.1: one thread per connection, one request per connection.
class LoopbackServer {
 public:
  // Request heads larger than this are not from a browser page.
  static constexpr std::size_t kMaxHeadBytes = 64u << 10;
  // Bodies are command arguments; the same cap as the desktop shell's.
  static constexpr std::size_t kMaxBodyBytes = 64u << 20;

  explicit LoopbackServer(RequestHandler handler);
  ~LoopbackServer();

  // Listens on a free port of 127.0.0.1.
  Result<std::uint16_t, std::string> start();
  void stop();

 private:
  void accept_loop();
  void serve(int connection);

  RequestHandler handler_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;
};

}  // namespace tavro::shell
