/*
 * Posts a SOAP envelope over HTTPS with libcurl and returns the answer's body. One easy handle is
 * made for the call, set up, performed and released with its header list by unique_ptr. While
 * curl_easy_perform runs, collect gathers the body in an Answer on the caller's stack. Failures of
 * the transfer become CmdNetwork errors, whereas an HTTP error status alone does not: its body is
 * returned like another.
 */
#include "sign/cmd_sign/soap_post.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tavro::sign {
namespace {

// Answers of the service are a few kilobytes; a larger one is not the service.
constexpr std::size_t kMaxAnswerBytes = 1u << 20;

struct Answer {
  std::string body;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto& answer = *static_cast<Answer*>(target);
  const std::size_t bytes = size * count;
  // Returning fewer bytes than were offered makes libcurl abort with a write error; the flag lets
  // the caller tell this from other failures. A body of exactly 1048576 bytes still passes.
  if (answer.body.size() + bytes > kMaxAnswerBytes) {
    answer.too_large = true;
    return 0;
  }
  answer.body.append(data, bytes);
  return bytes;
}

SignError network(std::string text) { return SignError::of(SignError::Kind::CmdNetwork, std::move(text)); }

}  // namespace

Result<std::string, SignError> post_soap_envelope(const CmdService& service, const std::string& envelope) {
  static std::once_flag curl_ready;
  // curl_global_init must run before the easy handles are made, and call_once keeps simultaneous
  // first calls from racing.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail(network("Falha ao criar cliente HTTP: curl_easy_init"));
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  // The empty "Expect:" stops libcurl from sending that header by itself and waiting for a 100
  // Continue before the body.
  for (const char* header : {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"\"", "Expect:"})
    headers.reset(curl_slist_append(headers.release(), header));

  char error[CURL_ERROR_SIZE] = {};
  Answer answer;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, service.endpoint.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (service.ca_file) {
    // The file replaces the system's roots: neither the default bundle nor the default folder is read.
    curl_easy_setopt(handle, CURLOPT_CAINFO, service.ca_file->c_str());
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(service.timeout.count()));
  // Timeouts must not rely on signals, which would disturb a process with several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying the text, so envelope must stay unchanged until the
  // transfer ends.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, envelope.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    // The buffer holds text only if libcurl wrote a detailed message; otherwise the general text
    // for the code is used.
    std::string description = *error ? error : curl_easy_strerror(code);
    if (answer.too_large) description = "resposta demasiado grande";
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A non-zero status shows that response headers had arrived, so the failure is reported as one
    // of reading the answer.
    if (status != 0) return fail(network("Erro a ler resposta CMD: " + description));
    return fail(network(std::move(description)));
  }
  return std::move(answer.body);
}

}  // namespace tavro::sign
