/*
 * Performs one HTTPS request per call with libcurl's blocking easy interface. Each call keeps its
 * state in a Transfer on its own stack, whose address the callbacks receive while
 * curl_easy_perform runs: they gather headers and body, enforce the size cap and watch the cancel
 * flag. A redirect or a 404 is returned as an ordinary response; only transport failures and
 * oversized bodies become errors.
 */
#include <curl/curl.h>

#include <strings.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/shell/core/curl_transport.hpp"

namespace tavro::shell {

namespace {

struct Transfer {
  const HttpLimits* limits;
  HttpResponse response;
  // The last Content-Length seen, or 0 when none came or it did not parse. It is only passed on to
  // on_progress; the cap does not depend on it.
  std::size_t announced = 0;
  // Set because libcurl reports a plain write error when on_body returns 0, which would not tell
  // the cap from other failures.
  bool over_cap = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  // Checked before storing, so the body never exceeds the cap: with a cap of 100 and 90 bytes
  // held, a chunk of 10 is kept and one of 11 ends the transfer.
  if (transfer->response.body.size() + bytes > transfer->limits->max_body_bytes) {
    transfer->over_cap = true;
    return 0;
  }
  transfer->response.body.insert(transfer->response.body.end(), data, data + bytes);
  if (transfer->limits->on_progress) transfer->limits->on_progress(bytes, transfer->announced);
  return bytes;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  // One transfer can bring several header blocks, such as a 100 Continue before the final
  // response; only the last block's headers are kept.
  if (line.rfind("HTTP/", 0) == 0) transfer->response.headers.clear();  // a new response begins
  std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.pop_back();
    if (strcasecmp(name.c_str(), "Content-Length") == 0) {
      try {
        transfer->announced = std::stoull(value);
      } catch (const std::exception&) {
        transfer->announced = 0;
      }
    }
    transfer->response.headers.emplace_back(std::move(name), std::move(value));
  }
  // Any other count would make libcurl abort the transfer.
  return size * count;
}

int on_transfer_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<Transfer*>(user);
  // A nonzero return makes curl_easy_perform stop with an error. The cancel flag is optional.
  return transfer->limits->cancel && transfer->limits->cancel->load() ? 1 : 0;
}

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport(std::string ca_file, std::vector<std::string> connect_to)
      : ca_file_(std::move(ca_file)), connect_to_(std::move(connect_to)) {
    static std::once_flag once;
    // Global setup must come before the first handle and is not thread-safe in every libcurl,
    // hence once per process.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  Result<HttpResponse, std::string> perform(const HttpRequest& request, const HttpLimits& limits) override {
    CURL* curl = curl_easy_init();
    if (!curl) return fail(std::string("http client unavailable"));
    Transfer transfer{&limits, {}, 0, false};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
      headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_slist* redirects = nullptr;
    for (const std::string& entry : connect_to_) redirects = curl_slist_append(redirects, entry.c_str());
    if (redirects) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, redirects);

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // HttpClient follows redirects itself, so that it can check each target against its scope
    // first.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
    // Keeps libcurl from using signals for timeouts, which does not work well with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl reads both timeouts as seconds.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.total_timeout.count()));
    // Refuses a body whose announced size is too large before it is read; on_body covers those
    // with no announced size.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // CUSTOMREQUEST changes only the method word; without NOBODY libcurl would wait for a body
    // after HEAD.
    if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!request.body.empty()) {
      // libcurl does not copy these bytes, so request.body must stay unchanged until the transfer
      // ends. The explicit size allows NUL bytes in it.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // The progress callback, and with it cancelling, works only while NOPROGRESS is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_transfer_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // Must be read before the cleanup, which ends the handle. The lists are freed after it, as the
    // handle refers to them.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    curl_slist_free_all(redirects);
    if (transfer.over_cap || code == CURLE_FILESIZE_EXCEEDED)
      return fail("response body larger than " + std::to_string(limits.max_body_bytes) + " bytes");
    if (code != CURLE_OK) return fail(std::string(curl_easy_strerror(code)));
    transfer.response.status = status;
    return std::move(transfer.response);
  }

 private:
  std::string ca_file_;
  std::vector<std::string> connect_to_;
};

}  // namespace

std::shared_ptr<HttpTransport> open_curl_transport(std::string ca_file, std::vector<std::string> connect_to) {
  return std::make_shared<CurlTransport>(std::move(ca_file), std::move(connect_to));
}

}  // namespace tavro::shell
