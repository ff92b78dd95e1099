/*
 * Makes one blocking HTTP request with a libcurl handle of its own and collects the status, body
 * and content type. When the transfer fails the status stays 0, though the body may already hold
 * bytes that arrived before the failure.
 */
#include "app/shell/tests/plain_http.hpp"

#include <curl/curl.h>

namespace tavro::shell::testing {

PlainResponse plain_http(const std::string& method, const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
                         long timeout_seconds) {
  PlainResponse response;
  CURL* curl = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) list = curl_slist_append(list, (name + ": " + value).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
  // An empty POST sets its fields too, so that curl sends a length of 0; CURLOPT_CUSTOMREQUEST
  // alone changes just the method word.
  if (method == "POST" || !body.empty()) {
    // curl keeps this pointer without copying, which works because body outlives the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    // Any other count would make curl abort the transfer.
    return size * count;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // The text belongs to the handle, so it is copied before the cleanup; it is null when the
    // answer had no content type.
    if (type) response.content_type = type;
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return response;
}

}  // namespace tavro::shell::testing
