// The app:// scheme: the embedded assets, and the page's IPC calls under /__ipc/.
#include <openssl/crypto.h>

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>

#include "app/dispatch/reply.hpp"
#include "core/support/secret_wipe.hpp"
#include "app/shell/core/asset_server.hpp"
#include "app/shell/core/url_parts.hpp"
#include "app/shell/gtk/desktop_shell.hpp"
#include "app/shell/gtk/main_thread.hpp"

namespace tavro::shell {

namespace {

// A path that starts with this is an IPC call, and the rest of it is the command name; other paths
// name assets.
constexpr std::string_view kIpcPrefix = "/__ipc/";

using Headers = std::vector<std::pair<std::string, std::string>>;

// Answers with the stream's bytes (length -1 when not known beforehand); takes the stream.
void finish_with_stream(WebKitURISchemeRequest* request, guint status, const std::string& content_type,
                        GInputStream* stream, gint64 length, const Headers& headers) {
  expect_main_thread();
  // The response holds its own reference to the stream, which is why both local references can be
  // dropped at the end.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  // WebKit takes this as the bare MIME type; the charset travels in the header.
  std::string mime_type = content_type.substr(0, content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime_type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
  // Keeps the engine from guessing another type from the content.
  soup_message_headers_append(soup_headers, "X-Content-Type-Options", "nosniff");
  // Answers can hold private data, so they must not be kept in a cache.
  soup_message_headers_append(soup_headers, "Cache-Control", "no-store");
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Takes the caller's reference to body. The memory stream holds its own, so the bytes stay alive
// after the release below while WebKit is still reading.
void finish(WebKitURISchemeRequest* request, guint status, const std::string& content_type, GBytes* body,
            const Headers& headers) {
  finish_with_stream(request, status, content_type, g_memory_input_stream_new_from_bytes(body),
                     static_cast<gint64>(g_bytes_get_size(body)), headers);
  g_bytes_unref(body);
}

// A JSON answer read as its pieces are written. A writer that fails part way leaves the JSON value
// unfinished, which the page cannot parse, so the call fails there.
void finish_with_pieces(WebKitURISchemeRequest* request, PieceStream& pieces) {
  // release() gives up the descriptor, and TRUE makes the stream close it. The total size is not
  // known while the pieces are still being written, hence -1.
  finish_with_stream(request, 200, "application/json", g_unix_input_stream_new(pieces.release(), TRUE), -1, {});
}

// Hands the answer's buffer to WebKit as it is; the buffer lives until WebKit lets it go.
GBytes* shared_gbytes(app::AnswerBytes bytes) {
  // The handle is moved to the heap and the free function deletes it. Data and size are read
  // through held, because bytes has been moved from.
  auto* held = new app::AnswerBytes(std::move(bytes));
  return g_bytes_new_with_free_func((*held)->data(), (*held)->size(),
                                    [](gpointer owner) { delete static_cast<app::AnswerBytes*>(owner); },
                                    held);
}

// Answers with the pieces one after another, each handed to WebKit as it is; they live until WebKit
// lets the last go.
void finish_with_byte_pieces(WebKitURISchemeRequest* request, const app::AnswerPieces& pieces) {
  GInputStream* stream = g_memory_input_stream_new();
  for (std::size_t i = 0; i < pieces->count(); ++i) {
    const auto piece = pieces->piece(i);
    // Each piece gets its own copy of the handle because the pieces may be let go at different
    // times; three pieces make three copies, and the last one deleted ends this stream's hold.
    auto* held = new app::AnswerPieces(pieces);
    GBytes* bytes = g_bytes_new_with_free_func(piece.data(), piece.size(),
                                               [](gpointer owner) { delete static_cast<app::AnswerPieces*>(owner); },
                                               held);
    g_memory_input_stream_add_bytes(G_MEMORY_INPUT_STREAM(stream), bytes);
    g_bytes_unref(bytes);
  }
  // The length must be the sum of all the pieces, which is known up front here, unlike in
  // finish_with_pieces.
  finish_with_stream(request, 200, "application/octet-stream", stream, static_cast<gint64>(pieces->size()), {});
}

void finish_text(WebKitURISchemeRequest* request, guint status, const std::string& text) {
  // g_bytes_new copies the text, so the caller's string may go at once.
  finish(request, status, "text/plain; charset=utf-8", g_bytes_new(text.data(), text.size()), {});
}

// The request body, read whole; absent past the limit.
std::optional<std::string> read_body(WebKitURISchemeRequest* request, std::size_t limit) {
  // This reference belongs to the caller, so each way out after the null check releases it. A
  // request without a body reads as empty text, not as a failure.
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  std::string text;
  if (!body) return text;
  char buffer[64 * 1024];
  for (;;) {
    gssize got = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
    // A read error also gives an absent result, so the caller answers it just like a body over the
    // limit.
    if (got < 0) {
      g_object_unref(body);
      return std::nullopt;
    }
    if (got == 0) break;
    // Checked before appending, so text never grows past the limit; a body of exactly limit bytes
    // is accepted.
    if (text.size() + static_cast<std::size_t>(got) > limit) {
      g_object_unref(body);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  OPENSSL_cleanse(buffer, sizeof buffer);  // the body may carry a PIN
  g_object_unref(body);
  return text;
}

}  // namespace

// Entry point for the scheme's requests. It checks the origin first, then sends IPC paths to
// handle_ipc_request and looks up the rest among the embedded assets.
void DesktopShell::handle_scheme_request(WebKitURISchemeRequest* request) {
  expect_main_thread();
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
  // The added slash makes the host match as a whole; without it, a longer host that merely begins
  // with ours would pass.
  if (uri.rfind(std::string(kOrigin) + "/", 0) != 0) {
    finish_text(request, 404, "unknown host");
    return;
  }
  if (path.rfind(kIpcPrefix, 0) == 0) {
    // The prefix is cut before decoding, so "/__ipc/a%20b" calls the command "a b".
    handle_ipc_request(request, percent_decoded(std::string_view(path).substr(kIpcPrefix.size())));
    return;
  }
  auto asset = serve_asset(config_.assets, path);
  if (!asset) {
    // A missing asset fails the load with a GIO error instead of an HTTP status. WebKit copies the
    // error, so it is freed here.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::vector<std::uint8_t> body = std::move(asset->body);
  finish(request, 200, asset->content_type, g_bytes_new(body.data(), body.size()),
         {{"Content-Security-Policy", asset->content_security_policy}});
}

// Answers a call in two stages: the request is read and routed here, and the reply is sent by the
// answered callback, possibly after this function has returned.
void DesktopShell::handle_ipc_request(WebKitURISchemeRequest* request, const std::string& name) {
  expect_main_thread();
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST") {
    finish_text(request, 405, "IPC calls are POST requests");
    return;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  // A missing header reaches the router as an empty key; deciding whether to accept the call is
  // left to route.
  const char* key = headers ? soup_message_headers_get_one(headers, "X-Tavro-Key") : nullptr;
  auto arguments = read_body(request, IpcRouter::kMaxArgumentBytes);
  if (!arguments) {
    finish_text(request, 413, "command arguments are too large");
    return;
  }
  IpcCall call{key ? key : "", label_of(webkit_uri_scheme_request_get_web_view(request)), name, std::move(*arguments)};

  // Keeps the request alive until its answer is sent. The reference is dropped in one of two
  // places: in the posted reply, or below when the router refuses the call.
  g_object_ref(request);
  // Sends nothing itself: the finish functions require the main thread, so the reply is posted
  // there whichever thread answers.
  auto answered = [this, request](app::CommandAnswer answer) {
    std::shared_ptr<PieceStream> pieces;
    if (answer.json_pieces) {
      // The writer starts before the reply is posted, so a failed start can still become a normal
      // error answer with status 400; once streaming has begun, the status 200 is fixed.
      auto started = piece_writers_.start(std::move(answer.json_pieces));
      if (started) pieces = std::move(*started);
      else answer = app::CommandAnswer::of_error(app::internal_error_text(started.error()));
    }
    // The answer and the stream move into the posted task, because the locals end before it may
    // run.
    post_to_main([request, answer = std::move(answer), pieces = std::move(pieces)] {
      switch (answer.kind) {
        case app::CommandAnswer::Kind::Json:
          if (pieces) finish_with_pieces(request, *pieces);
          else finish(request, 200, "application/json", g_bytes_new(answer.json.data(), answer.json.size()), {});
          break;
        case app::CommandAnswer::Kind::Bytes:
          finish(request, 200, "application/octet-stream", shared_gbytes(answer.bytes), {});
          break;
        case app::CommandAnswer::Kind::Pieces:
          finish_with_byte_pieces(request, answer.pieces);
          break;
        case app::CommandAnswer::Kind::Error:
          finish_text(request, 400, answer.error);
          break;
      }
      g_object_unref(request);
    });
  };
  // The router must either refuse or call answered once, never both: each path finishes the
  // request and drops the reference taken above.
  const auto refused = router_.route(call, answered);
  wipe(call.arguments_json);  // the back-end holds its own copy
  if (refused) {
    finish_text(request, refused->status, refused->text);
    g_object_unref(request);
  }
}

}  // namespace tavro::shell
