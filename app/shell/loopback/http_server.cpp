#include "app/shell/loopback/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <sstream>

namespace tavro::shell {

namespace {

// A client that sends nothing for this long is dropped.
constexpr int kReadTimeoutMs = 30'000;

bool read_some(int connection, std::string& into) {
  pollfd entry{connection, POLLIN, 0};
  if (poll(&entry, 1, kReadTimeoutMs) <= 0) return false;
  char buffer[16 * 1024];
  ssize_t got = recv(connection, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

void send_all(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t wrote = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    default: return "Error";
  }
}

std::string serialize(const ServerResponse& response) {
  std::ostringstream out;
  out << "HTTP/1.1 " << response.status << ' ' << reason(response.status) << "\r\n"
      << "Content-Type: " << response.content_type << "\r\n"
      << "Content-Length: " << response.body.size() << "\r\n"
      << "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) out << name << ": " << value << "\r\n";
  out << "\r\n" << response.body;
  return out.str();
}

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
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  return request;
}

}  // namespace

LoopbackServer::LoopbackServer(RequestHandler handler) : handler_(std::move(handler)) {}

LoopbackServer::~LoopbackServer() { stop(); }

Result<std::uint16_t, std::string> LoopbackServer::start() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return fail(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0)
    return fail(std::string("bind: ") + std::strerror(errno));
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  acceptor_ = std::thread([this] { accept_loop(); });
  return ntohs(address.sin_port);
}

void LoopbackServer::stop() {
  if (stopping_.exchange(true)) return;
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  if (listener_ >= 0) close(listener_);
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return active_ == 0; });
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    {
      std::lock_guard lock(mutex_);
      ++active_;
    }
    std::thread([this, connection] {
      serve(connection);
      close(connection);
      std::lock_guard lock(mutex_);
      --active_;
      idle_.notify_all();
    }).detach();
  }
}

void LoopbackServer::serve(int connection) {
  std::string data;
  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeadBytes || !read_some(connection, data)) return;
  }
  auto request = parse_head(data.substr(0, head_end + 2));
  if (!request) {
    send_all(connection, serialize({400, "text/plain; charset=utf-8", {}, "bad request"}));
    return;
  }
  std::string length_text = header_value(request->headers, "Content-Length");
  std::size_t length = 0;
  try {
    length = length_text.empty() ? 0 : std::stoull(length_text);
  } catch (const std::exception&) {
    send_all(connection, serialize({400, "text/plain; charset=utf-8", {}, "bad length"}));
    return;
  }
  if (length > kMaxBodyBytes) {
    send_all(connection, serialize({413, "text/plain; charset=utf-8", {}, "body too large"}));
    return;
  }
  request->body = data.substr(head_end + 4);
  while (request->body.size() < length)
    if (!read_some(connection, request->body)) return;
  request->body.resize(length);

  std::promise<ServerResponse> answer;
  std::future<ServerResponse> answered = answer.get_future();
  auto shared = std::make_shared<std::promise<ServerResponse>>(std::move(answer));
  handler_(std::move(*request), [shared](ServerResponse response) { shared->set_value(std::move(response)); });
  send_all(connection, serialize(answered.get()));
}

}  // namespace tavro::shell
