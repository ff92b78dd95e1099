/*
 * Serves HTTP/1.1 on the loopback interface, one request for each connection. A single loop thread
 * polls the sockets and owns connections_; handlers are posted to handlers_ and pass their answers
 * back through Answers, whose eventfd wakes the loop. A connection goes from Reading to Answering
 * to Writing and is then closed, while a streamed body alternates between Streaming and Writing
 * until its last chunk. start() must succeed before anything is served, and stop() ends the loop
 * before it closes what the loop uses.
 */
#include "app/shell/loopback/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace tavro::shell {

namespace {

// How often the loop looks at deadlines when nothing happens.
constexpr int kTickMs = 250;
// After the process ran out of descriptors, accepting is retried this much later.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
// The size of the stack buffer for one recv; a longer request is gathered over several rounds of
// the loop.
constexpr std::size_t kReadChunk = 16 * 1024;
// The most a chunk of a streamed answer carries.
constexpr std::size_t kStreamChunk = 64 * 1024;

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    // Other codes share this text, so 500 is sent as "500 Error"; clients go by the number.
    default: return "Error";
  }
}

// The body's length, or none for a streamed body, which is sent in chunks.
std::string serialized_head(const ServerResponse& response, std::optional<std::size_t> body_size) {
  std::ostringstream out;
  out << "HTTP/1.1 " << response.status << ' ' << reason(response.status) << "\r\n"
      << "Content-Type: " << response.content_type << "\r\n";
  // A message carries either a length or chunked framing, never both, or the client could not tell
  // where the body ends.
  if (body_size) out << "Content-Length: " << *body_size << "\r\n";
  else out << "Transfer-Encoding: chunked\r\n";
  out << "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) out << name << ": " << value << "\r\n";
  out << "\r\n";
  return out.str();
}

// Sends what is left of head and body after the first sent bytes, in one call.
ssize_t send_rest(int socket, std::string_view head, std::span<const char> body, std::size_t sent) {
  iovec parts[2];
  std::size_t count = 0;
  // The count of sent bytes runs across head and body. With a head of 100 bytes, a body of 50 and
  // 120 sent, the head is left out and the body resumes at byte 20 with 30 to go.
  if (sent < head.size()) parts[count++] = {const_cast<char*>(head.data() + sent), head.size() - sent};
  const std::size_t body_sent = sent > head.size() ? sent - head.size() : 0;
  if (body_sent < body.size()) parts[count++] = {const_cast<char*>(body.data() + body_sent), body.size() - body_sent};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = count;
  // Without MSG_NOSIGNAL, writing to a client that has left would raise SIGPIPE and by default end
  // the process; this way it is an ordinary error.
  return sendmsg(socket, &message, MSG_NOSIGNAL);
}

// Answers none for a head that cannot be used, which read_ready turns into a 400. The request line
// needs three words and a target starting with a slash, so a full URL or "*" as the target is
// refused.
std::optional<ServerRequest> parse_head(const std::string& head) {
  std::istringstream lines(head);
  std::string line;
  if (!std::getline(lines, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream request_line(line);
  ServerRequest request;
  std::string target, version;
  if (!(request_line >> request.method >> target >> version) || target.empty() || target[0] != '/')
    return std::nullopt;
  std::size_t question = target.find('?');
  // "/a?x=1" gives path "/a" and query "x=1". Without a question mark the position is npos and the
  // whole target becomes the path. Nothing is percent-decoded here.
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string value = line.substr(colon + 1);
    // A value of blanks only finds no other character, so npos erases it all and leaves an empty
    // value.
    value.erase(0, value.find_first_not_of(" \t"));
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  return request;
}

// A chunk: its size in hexadecimal, the bytes, and a line end.
void frame_chunk(std::string& chunk, std::span<const char> bytes) {
  // Sixteen hexadecimal digits hold any 64-bit size; to_chars writes no terminator, so the end
  // pointer marks the text. A full chunk of 65536 bytes starts with "10000". The bytes must not be
  // empty, because a chunk of size 0 ends the body.
  char size[16];
  const auto end = std::to_chars(size, size + sizeof size, bytes.size(), 16).ptr;
  chunk.assign(size, end);
  chunk += "\r\n";
  chunk.append(bytes.data(), bytes.size());
  chunk += "\r\n";
}

}  // namespace

LoopbackServer::Outgoing::Outgoing(ServerResponse response) : body(std::move(response.body)) {
  const auto* pieced = std::get_if<PiecedBody>(&body);
  // For a body in pieces this is the total, not the first piece, since one head announces them
  // all. The body has already been moved into this object, so it is measured here and not in the
  // response.
  const std::size_t length = pieced ? (*pieced)->size() : body_bytes().size();
  head = serialized_head(response, stream() ? std::nullopt : std::optional(length));
}

// Steps to the next piece, or answers false when there is none. The head is cleared so that it
// goes out only before the first piece. Three pieces give true twice, then false; adding one to
// the index instead of subtracting from the count also keeps a count of zero right.
bool LoopbackServer::Outgoing::next_piece() {
  const auto* pieced = std::get_if<PiecedBody>(&body);
  if (!pieced || piece + 1 >= (*pieced)->count()) return false;
  head.clear();
  ++piece;
  return true;
}

const PieceStream* LoopbackServer::Outgoing::stream() const {
  const auto* streamed = std::get_if<StreamedBody>(&body);
  return streamed ? streamed->get() : nullptr;
}

// The bytes to send now: the whole body, the current piece or the current chunk. A stream's chunk
// is empty at first, so its first write carries the head alone. The view is good only until the
// piece or chunk changes.
std::span<const char> LoopbackServer::Outgoing::body_bytes() const {
  if (const auto* text = std::get_if<std::string>(&body)) return *text;
  if (stream()) return chunk;
  if (const auto* pieced = std::get_if<PiecedBody>(&body)) {
    if (piece >= (*pieced)->count()) return {};
    const auto bytes = (*pieced)->piece(piece);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  const auto& shared = *std::get<SharedBody>(body);
  return {reinterpret_cast<const char*>(shared.data()), shared.size()};
}

// Answers the handlers gave, waiting for the loop to write them. Shared with the respond callbacks,
// which may outlive the server: once closed, answers are dropped.
struct LoopbackServer::Answers {
  std::mutex mutex;
  bool closed = false;
  // Is -1 when the eventfd could not be made; start() checks for that.
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::vector<std::pair<std::uint64_t, Outgoing>> ready;

  void give(std::uint64_t id, Outgoing answer) {
    std::lock_guard lock(mutex);
    if (closed) return;
    ready.emplace_back(id, std::move(answer));
    // Signalled while the lock is held, so close() cannot close the descriptor between the check
    // and the write.
    signal();
  }
  void signal() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = write(wake, &one, sizeof one);
  }
  std::vector<std::pair<std::uint64_t, Outgoing>> take() {
    std::uint64_t count;
    // The wake-up is cleared before the queue is emptied. An answer that arrives in between then
    // costs at most one needless wake-up; in the other order its signal could be wiped out and the
    // answer left waiting.
    [[maybe_unused]] ssize_t ignored = read(wake, &count, sizeof count);
    std::lock_guard lock(mutex);
    return std::exchange(ready, {});
  }
  void close() {
    std::lock_guard lock(mutex);
    closed = true;
    ready.clear();
    if (wake >= 0) ::close(wake);
    wake = -1;
  }
};

// A connection that has sent nothing gets an eighth of the time: a request deadline of 8000 ms
// gives a silent one of 1000 ms.
LoopbackServer::LoopbackServer(RequestHandler handler, std::chrono::milliseconds request_deadline)
    : handler_(std::move(handler)),
      request_deadline_(request_deadline),
      silent_deadline_(request_deadline / 8),
      answers_(std::make_shared<Answers>()) {}

LoopbackServer::~LoopbackServer() { stop(); }

Result<std::uint16_t, std::string> LoopbackServer::start() {
  if (answers_->wake < 0) return fail(std::string("eventfd: ") + std::strerror(errno));
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return fail(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname reads back which one, for the caller.
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, SOMAXCONN) != 0)
    return fail(std::string("bind: ") + std::strerror(errno));
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  // Started last, so a failed start leaves no thread behind; a listener already open is closed by
  // stop().
  loop_thread_ = std::thread([this] { run_loop(); });
  return ntohs(address.sin_port);
}

// Only the first call does the work. The signal ends a waiting poll at once, and the loop is
// joined before its descriptors are closed. Answers are closed before the handlers are joined, so
// what they still give is dropped.
void LoopbackServer::stop() {
  if (stopping_.exchange(true)) return;
  answers_->signal();
  if (loop_thread_.joinable()) loop_thread_.join();
  answers_->close();
  handlers_.join();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

void LoopbackServer::run_loop() {
  std::vector<pollfd> watched;
  std::vector<std::uint64_t> ids;
  while (!stopping_) {
    watched.clear();
    ids.clear();
    bool accepting = std::chrono::steady_clock::now() >= accept_paused_until_;
    watched.push_back({answers_->wake, POLLIN, 0});
    // poll skips a negative descriptor, so a paused listener keeps its slot. Slots 0 and 1 are
    // fixed and connection i sits at i + 2, which the loop below relies on.
    watched.push_back({accepting ? listener_ : -1, POLLIN, 0});
    for (const auto& [id, connection] : connections_) {
      if (connection.stage == Connection::Stage::Streaming) {
        // While streaming, the loop waits for the body's writer and not for the client.
        watched.push_back({connection.out.stream()->socket(), POLLIN, 0});
      } else {
        // An answering connection asks for no events, but poll reports a hang-up or an error all
        // the same.
        short events = connection.stage == Connection::Stage::Reading   ? POLLIN
                       : connection.stage == Connection::Stage::Writing ? POLLOUT
                                                                        : 0;
        watched.push_back({connection.socket, events, 0});
      }
      ids.push_back(id);
    }
    if (poll(watched.data(), watched.size(), kTickMs) < 0 && errno != EINTR) break;
    if (stopping_) break;
    if (watched[0].revents) take_answers();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      short happened = watched[i + 2].revents;
      // Looked up again by id, because taking the answers above may have finished and erased this
      // connection.
      auto found = connections_.find(ids[i]);
      if (!happened || found == connections_.end()) continue;
      Connection& connection = found->second;
      if (connection.stage == Connection::Stage::Reading && (happened & (POLLIN | POLLHUP | POLLERR)))
        read_ready(ids[i], connection);
      else if (connection.stage == Connection::Stage::Writing && (happened & (POLLOUT | POLLHUP | POLLERR)))
        write_ready(connection);
      else if (connection.stage == Connection::Stage::Streaming)
        stream_ready(connection);
      else if (happened & (POLLHUP | POLLERR)) {  // the client went away before its answer
        close(connection.socket);
        connection.socket = -1;
      }
      // The functions above mark a finished connection with socket -1 and leave the erasing to
      // this place, as they still hold a reference to it.
      if (connection.socket < 0) connections_.erase(found);
    }
    // Accepting comes after the connections were served, so places freed in this round can be used
    // again.
    if (watched[1].revents) accept_ready();
    close_expired();
  }
  while (!connections_.empty()) close_connection(connections_.begin());
}

// Gives up a connection whose request is not complete yet, without an answer. Those being answered
// or written are spared; if there are no others, it answers false and new clients stay in the
// backlog.
bool LoopbackServer::free_a_slot() {
  const auto reading = std::find_if(connections_.begin(), connections_.end(), [](const auto& entry) {
    return entry.second.stage == Connection::Stage::Reading;
  });
  if (reading == connections_.end()) return false;
  close_connection(reading);
  return true;
}

void LoopbackServer::accept_ready() {
  while (connections_.size() < kMaxConnections || free_a_slot()) {
    int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: the waiting clients stay in the backlog until some close.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        accept_paused_until_ = std::chrono::steady_clock::now() + kAcceptRetry;
      // Also the normal way out: the socket does not block, so an empty backlog ends the loop with
      // EAGAIN.
      return;
    }
    Connection connection;
    connection.socket = socket;
    connection.accepted = std::chrono::steady_clock::now();
    // Ids are counted up and not reused, so a late answer for a closed connection cannot reach
    // another client.
    connections_.emplace(next_id_++, std::move(connection));
  }
}

void LoopbackServer::read_ready(std::uint64_t id, Connection& connection) {
  char buffer[kReadChunk];
  ssize_t got = recv(connection.socket, buffer, sizeof buffer, 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  auto drop = [&connection] {
    close(connection.socket);
    connection.socket = -1;
  };
  // Zero means that the client closed its side before the request was complete.
  if (got <= 0) return drop();
  connection.in.append(buffer, static_cast<std::size_t>(got));
  auto answer_now = [&connection, this](ServerResponse response) {
    start_writing(connection, Outgoing(std::move(response)));
  };

  // All the input so far is searched, so a blank line split between two reads is still found.
  std::size_t head_end = connection.in.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    if (connection.in.size() > kMaxHeadBytes) drop();
    return;
  }
  // The last header's line end is kept: for "GET / HTTP/1.1" and a blank line, head_end is 14 and
  // 16 bytes are parsed.
  auto request = parse_head(connection.in.substr(0, head_end + 2));
  if (!request) return answer_now({400, "text/plain; charset=utf-8", {}, "bad request"});
  std::string length_text = header_value(request->headers, "Content-Length");
  std::size_t length = 0;
  auto [end, error] = std::from_chars(length_text.data(), length_text.data() + length_text.size(), length);
  // No length means no body. Text such as "12abc" stops before its end, and a number too large for
  // size_t sets the error; both get a 400.
  if (!length_text.empty() && (error != std::errc() || end != length_text.data() + length_text.size()))
    return answer_now({400, "text/plain; charset=utf-8", {}, "bad length"});
  if (length > kMaxBodyBytes) return answer_now({413, "text/plain; charset=utf-8", {}, "body too large"});
  std::size_t body_start = head_end + 4;
  // The body is not all here yet. The input is kept, and the head is parsed again after the next
  // read.
  if (connection.in.size() - body_start < length) return;
  request->body = connection.in.substr(body_start, length);
  connection.in.clear();
  connection.stage = Connection::Stage::Answering;

  // Holds the shared answers and the id, not the connection, which the loop may erase while the
  // handler works.
  auto respond = [answers = answers_, id](ServerResponse response) { answers->give(id, Outgoing(std::move(response))); };
  handlers_.post([this, request = std::move(*request), respond]() mutable {
    try {
      handler_(std::move(request), respond);
    } catch (const std::exception& error) {
      respond({500, "text/plain; charset=utf-8", {}, error.what()});
    }
  });
}

// Writes at once without waiting for a poll round. A short answer may be finished here, so callers
// must check for socket -1 afterwards.
void LoopbackServer::start_writing(Connection& connection, Outgoing answer) {
  connection.out = std::move(answer);
  connection.stage = Connection::Stage::Writing;
  connection.written = std::chrono::steady_clock::now();
  write_ready(connection);
}

void LoopbackServer::write_ready(Connection& connection) {
  Outgoing& out = connection.out;
  do {
    while (connection.sent < out.size()) {
      ssize_t wrote = send_rest(connection.socket, out.head, out.body_bytes(), connection.sent);
      // The socket's buffer is full: sent keeps the place, and the loop comes back when there is
      // room.
      if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        out.ended = true;  // the client went away
        break;
      }
      connection.sent += static_cast<std::size_t>(wrote);
      connection.written = std::chrono::steady_clock::now();
    }
    if (out.ended) break;
    // The count starts again for each piece, as body_bytes() then shows only the new one.
    connection.sent = 0;
  } while (out.next_piece());
  // The head or a chunk is out and more may follow, so the connection goes back to waiting for the
  // writer.
  if (out.stream() && !out.ended) {
    out.head.clear();
    out.chunk.clear();
    connection.sent = 0;
    connection.stage = Connection::Stage::Streaming;
    return;
  }
  close(connection.socket);
  connection.socket = -1;
}

void LoopbackServer::stream_ready(Connection& connection) {
  Outgoing& out = connection.out;
  // One buffer serves all streams, since only the loop thread uses it. The next read waits until
  // the chunk before it is written, so a slow client holds back its writer.
  stream_buffer_.resize(kStreamChunk);
  const ssize_t got = recv(out.stream()->socket(), stream_buffer_.data(), stream_buffer_.size(), 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got > 0) {
    frame_chunk(out.chunk, std::span(stream_buffer_).first(static_cast<std::size_t>(got)));
  } else if (got == 0 && out.stream()->complete()) {
    // The chunk of size 0 tells the client that the body is whole; ended makes write_ready close
    // the connection after it.
    out.chunk = "0\r\n\r\n";
    out.ended = true;
  } else {  // the writer failed part way: no last chunk, so the client cannot take the answer as whole
    close(connection.socket);
    connection.socket = -1;
    return;
  }
  connection.stage = Connection::Stage::Writing;
  connection.written = std::chrono::steady_clock::now();
  write_ready(connection);
}

void LoopbackServer::take_answers() {
  for (auto& [id, answer] : answers_->take()) {
    auto found = connections_.find(id);
    // The client left before its answer was ready, so the answer is dropped.
    if (found == connections_.end()) continue;
    start_writing(found->second, std::move(answer));
    if (found->second.socket < 0) connections_.erase(found);
  }
}

void LoopbackServer::close_expired() {
  auto now = std::chrono::steady_clock::now();
  for (auto connection = connections_.begin(); connection != connections_.end();) {
    const Connection& open = connection->second;
    // Reading is timed from the accept, so sending slowly does not extend it. Writing is timed
    // from the last bytes that went out, so a large answer may take longer as long as it moves.
    // Answering and Streaming have no deadline here.
    const auto deadline = open.accepted + (open.in.empty() ? silent_deadline_ : request_deadline_);
    const bool late = (open.stage == Connection::Stage::Reading && now > deadline) ||
                      (open.stage == Connection::Stage::Writing && now > open.written + request_deadline_);
    if (late) {
      // Taken before the close, which erases the entry and makes its iterator invalid.
      auto next = std::next(connection);
      close_connection(connection);
      connection = next;
    } else {
      ++connection;
    }
  }
}

void LoopbackServer::close_connection(Connections::iterator connection) {
  if (connection->second.socket >= 0) close(connection->second.socket);
  connections_.erase(connection);
}

}  // namespace tavro::shell
