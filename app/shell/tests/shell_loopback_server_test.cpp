#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/shell/loopback/http_server.hpp"
#include "app/shell/tests/plain_http.hpp"

namespace tavro::shell {
namespace {

using testing::plain_http;

int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return 0;
}

// A client that connects and sends nothing.
int silent_client(std::uint16_t port) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

// A client that connects and sends half a request head, then nothing.
int slow_client(std::uint16_t port) {
  const int socket = silent_client(port);
  if (socket < 0) return -1;
  const char half[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  send(socket, half, sizeof half - 1, MSG_NOSIGNAL);
  return socket;
}

// Slow clients need descriptors on both ends.
std::size_t slow_clients_the_limit_allows(std::size_t wanted) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
  setrlimit(RLIMIT_NOFILE, &limit);
  return std::min<std::size_t>(wanted, (limit.rlim_cur - 200) / 2);
}

// Sends a request and reads the whole answer a kilobyte at a time through a small receive buffer,
// so the server meets a full socket again and again.
std::string read_answer_slowly(std::uint16_t port, const std::string& request) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 4096;
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  std::string answer;
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char piece[1024];
    for (ssize_t got; (got = recv(socket, piece, sizeof piece, 0)) > 0;) answer.append(piece, static_cast<std::size_t>(got));
  }
  close(socket);
  return answer;
}

// The body of a chunked answer; none when a chunk is malformed or the last one is missing.
std::optional<std::string> unchunked(std::string_view body) {
  std::string whole;
  for (;;) {
    const std::size_t line_end = body.find("\r\n");
    if (line_end == std::string_view::npos) return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + line_end, size, 16);
    if (error != std::errc() || end != body.data() + line_end || body.size() < line_end + 2 + size + 2 ||
        body.substr(line_end + 2 + size, 2) != "\r\n")
      return std::nullopt;
    if (size == 0) return body.size() == line_end + 4 ? std::optional(whole) : std::nullopt;
    whole.append(body.substr(line_end + 2, size));
    body.remove_prefix(line_end + 2 + size + 2);
  }
}

// Text of the given size that shows any byte out of place.
std::string numbered_text(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('!' + (i * 31 + i / 977) % 90);
  return text;
}

// Writes text in pieces of uneven sizes, empty ones among them.
app::JsonPieces uneven_pieces(std::string text) {
  return [text = std::move(text)](const std::function<void(std::string_view)>& piece) {
    piece("");
    for (std::size_t at = 0, size = 1; at < text.size(); at += size, size = (size * 7 + 3) % 150'001)
      piece(std::string_view(text).substr(at, size));
  };
}

auto answer_ok = [](ServerRequest request, std::function<void(ServerResponse)> respond) {
  respond({200, "text/plain; charset=utf-8", {}, "ok " + request.path});
};

TEST(LoopbackServerTest, ThreadCountStaysBoundedUnderSlowAndManyClients) {
  LoopbackServer server(answer_ok);
  int before = thread_count();
  auto port = server.start();
  ASSERT_TRUE(port) << port.error();
  std::string url = "http://127.0.0.1:" + std::to_string(*port) + "/call";

  std::vector<int> slow;
  for (std::size_t i = 0, n = slow_clients_the_limit_allows(500); i < n; ++i) slow.push_back(slow_client(*port));
  EXPECT_EQ(std::count(slow.begin(), slow.end(), -1), 0);

  constexpr int kClients = 8, kCalls = 10'000;
  std::atomic<int> answered{0}, next{0}, most_threads{0};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    while (!done) most_threads = std::max(most_threads.load(), thread_count());
  });
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&] {
      while (next++ < kCalls)
        if (plain_http("GET", url).body == "ok /call") ++answered;
    });
  for (auto& client : clients) client.join();
  done = true;
  sampler.join();

  EXPECT_EQ(answered, kCalls);
  // The server's own threads (loop and handler pool) plus the test's clients and sampler, and a few
  // that the HTTP client library may start.
  EXPECT_LE(most_threads, before + 1 + int(LoopbackServer::kHandlerThreads) + kClients + 1 + 8);
  EXPECT_EQ(plain_http("GET", url).body, "ok /call");  // still answering with the slow clients held
  for (int socket : slow) close(socket);
}

TEST(LoopbackServerTest, DropsAClientThatDoesNotFinishItsRequest) {
  LoopbackServer server(answer_ok, std::chrono::milliseconds(100));
  auto port = server.start();
  ASSERT_TRUE(port) << port.error();
  int socket = slow_client(*port);
  ASSERT_GE(socket, 0);
  timeval safety{60, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
  char byte;
  EXPECT_EQ(recv(socket, &byte, 1, 0), 0);  // closed by the server, nothing answered
  close(socket);
}

// More idle clients than there are slots: a new call still gets one at once, long before any deadline.
TEST(LoopbackServerTest, IdleClientsCannotLockOutANewCall) {
  const std::size_t wanted = LoopbackServer::kMaxConnections + 20;
  if (slow_clients_the_limit_allows(wanted) < wanted) GTEST_SKIP() << "too few file descriptors";
  LoopbackServer server(answer_ok, std::chrono::minutes(30));
  auto port = server.start();
  ASSERT_TRUE(port) << port.error();
  std::vector<int> idle;
  for (std::size_t i = 0; i < wanted; ++i) idle.push_back(silent_client(*port));
  EXPECT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
  EXPECT_EQ(plain_http("GET", "http://127.0.0.1:" + std::to_string(*port) + "/call", {}, "", 60).body, "ok /call");
  for (int socket : idle) close(socket);
}

// Stop returns while a request still waits for its answer; the late answer goes nowhere.
TEST(LoopbackServerTest, StopDoesNotWaitForUnansweredRequests) {
  std::mutex mutex;
  std::condition_variable called;
  std::function<void(ServerResponse)> parked;
  auto server = std::make_unique<LoopbackServer>([&](ServerRequest, std::function<void(ServerResponse)> respond) {
    std::lock_guard lock(mutex);
    parked = std::move(respond);
    called.notify_all();
  });
  auto port = server->start();
  ASSERT_TRUE(port) << port.error();
  std::thread client([&] { EXPECT_EQ(plain_http("GET", "http://127.0.0.1:" + std::to_string(*port) + "/").status, 0); });
  {
    std::unique_lock lock(mutex);
    called.wait(lock, [&] { return bool(parked); });
  }
  server.reset();
  client.join();
  parked({200, "text/plain", {}, "late"});
}

// The bytes cut into pieces of the given lengths, the last taking the rest.
PiecedBody cut(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::size_t> lengths) {
  BytePieces pieces;
  std::size_t at = 0;
  for (std::size_t length : lengths) {
    auto piece = std::make_unique<std::uint8_t[]>(length);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), length, piece.get());
    pieces.add(std::move(piece), length);
    at += length;
  }
  const std::size_t rest = bytes.size() - at;
  auto piece = std::make_unique<std::uint8_t[]>(rest);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), rest, piece.get());
  pieces.add(std::move(piece), rest);
  return std::make_shared<const BytePieces>(std::move(pieces));
}

// A shared body goes out as it lies, and a pieced one a piece after another (one byte, a few
// megabytes, empty pieces), whole and in order, to a client that takes it a little at a time.
TEST(LoopbackServerTest, SendsALargeSharedOrPiecedBodyToASlowReader) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(8u << 20);
  for (std::size_t i = 0; i < bytes->size(); ++i) bytes->at(i) = static_cast<std::uint8_t>(i * 7 + i / 4099);
  const std::vector<std::pair<std::string, decltype(ServerResponse::body)>> bodies = {
      {"shared", SharedBody(bytes)},
      {"one piece", cut(*bytes, {})},
      {"pieces", cut(*bytes, {1, 0, 3u << 20, 5, 0, 1u << 20})},
  };
  for (const auto& [kind, sent] : bodies) {
    LoopbackServer server([sent](ServerRequest, std::function<void(ServerResponse)> respond) {
      respond({200, "application/octet-stream", {{"X-Kind", "bytes"}}, sent});
    });
    auto port = server.start();
    ASSERT_TRUE(port) << port.error();

    const std::string answer = read_answer_slowly(*port, "GET /geometry HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::size_t head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << kind;
    const std::string head = answer.substr(0, head_end);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << kind << head;
    EXPECT_NE(head.find("Content-Type: application/octet-stream\r\n"), std::string::npos) << kind << head;
    EXPECT_NE(head.find("Content-Length: " + std::to_string(bytes->size())), std::string::npos) << kind << head;
    EXPECT_NE(head.find("X-Kind: bytes"), std::string::npos) << kind << head;
    const std::string body = answer.substr(head_end + 4);
    ASSERT_EQ(body.size(), bytes->size()) << kind;
    EXPECT_TRUE(std::equal(body.begin(), body.end(), bytes->begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        << kind;
  }
}

// A pieced answer goes out in chunks as it is written; a reader taking it a little at a time, and
// an HTTP client, each get it whole and identical.
TEST(LoopbackServerTest, SendsAPiecedAnswerInChunks) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5} << 20}) {
    const std::string text = numbered_text(size);
    PieceWriters writers;
    LoopbackServer server([&](ServerRequest, std::function<void(ServerResponse)> respond) {
      auto stream = writers.start(uneven_pieces(text));
      ASSERT_TRUE(stream) << stream.error();
      respond({200, "application/json", {{"X-Kind", "pieces"}}, StreamedBody(std::move(*stream))});
    });
    auto port = server.start();
    ASSERT_TRUE(port) << port.error();

    const std::string answer = read_answer_slowly(*port, "GET /svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::size_t head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    const std::string head = answer.substr(0, head_end + 2);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
    EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
    EXPECT_NE(head.find("X-Kind: pieces\r\n"), std::string::npos) << head;
    const auto body = unchunked(std::string_view(answer).substr(head_end + 4));
    ASSERT_TRUE(body) << "size " << size;
    EXPECT_TRUE(*body == text) << "size " << size;

    const auto fetched = plain_http("GET", "http://127.0.0.1:" + std::to_string(*port) + "/svg");
    EXPECT_EQ(fetched.status, 200);
    EXPECT_TRUE(fetched.body == text) << "size " << size;
  }
}

// A writer that fails part way leaves its answer without the last chunk: no client takes it for whole.
TEST(LoopbackServerTest, APiecedAnswerThatFailsPartWayEndsUnfinished) {
  PieceWriters writers;
  LoopbackServer server([&](ServerRequest, std::function<void(ServerResponse)> respond) {
    auto stream = writers.start([](const std::function<void(std::string_view)>& piece) {
      piece(numbered_text(100'000));
      throw std::runtime_error("out of memory");
    });
    ASSERT_TRUE(stream) << stream.error();
    respond({200, "application/json", {}, StreamedBody(std::move(*stream))});
  });
  auto port = server.start();
  ASSERT_TRUE(port) << port.error();
  const std::string answer = read_answer_slowly(*port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::size_t head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  EXPECT_GT(answer.size(), head_end + 4);  // what was written went out
  EXPECT_FALSE(unchunked(std::string_view(answer).substr(head_end + 4)));
  EXPECT_EQ(plain_http("GET", "http://127.0.0.1:" + std::to_string(*port) + "/").status, 0);
}

// A client that leaves, or stops reading, during an endless pieced answer ends its writer.
TEST(LoopbackServerTest, AReaderThatLeavesOrStallsStopsTheWriter) {
  for (const bool leaves : {true, false}) {
    std::promise<void> writer_ended;
    PieceWriters writers;
    LoopbackServer server(
        [&](ServerRequest, std::function<void(ServerResponse)> respond) {
          auto stream = writers.start([&](const std::function<void(std::string_view)>& piece) {
            struct Ended {
              std::promise<void>& ended;
              ~Ended() { ended.set_value(); }
            } ended{writer_ended};
            const std::string text = numbered_text(64 << 10);
            for (;;) piece(text);
          });
          ASSERT_TRUE(stream) << stream.error();
          respond({200, "application/json", {}, StreamedBody(std::move(*stream))});
        },
        std::chrono::seconds(2));
    auto port = server.start();
    ASSERT_TRUE(port) << port.error();
    const int socket = silent_client(*port);
    ASSERT_GE(socket, 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(send(socket, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char some[4096];
    ASSERT_GT(recv(socket, some, sizeof some, 0), 0);
    if (leaves) close(socket);
    writer_ended.get_future().wait();
    if (!leaves) close(socket);
  }
}

TEST(LoopbackServerTest, RefusesMalformedRequests) {
  LoopbackServer server(answer_ok);
  auto port = server.start();
  ASSERT_TRUE(port) << port.error();
  std::string base = "http://127.0.0.1:" + std::to_string(*port);
  EXPECT_EQ(plain_http("POST", base + "/x", {{"Content-Length", "12x"}}, "").status, 400);
  EXPECT_EQ(plain_http("POST", base + "/x", {{"Content-Length", "99999999999"}}, "").status, 413);
  EXPECT_EQ(plain_http("POST", base + "/x", {}, "body").body, "ok /x");
}

}  // namespace
}  // namespace tavro::shell
