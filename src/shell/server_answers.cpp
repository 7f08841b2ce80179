// The answers an HTTP session writes: command replies, the page's assets, and the write itself.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.h"
#include "shell/access.h"
#include "shell/assets.h"
#include "shell/server_session.h"

namespace quorex::shell::server_detail {

namespace {

std::string json_string_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

}  // namespace

// The message is sent as a JSON string with its quotes, so no "x" goes out as "no \"x\"" and a
// client can parse a refusal like any other JSON answer.
Response json_error(const Header& request, http::status status, const std::string& message) {
  return text_response(request, status, json_string_text(message), "application/json");
}

// Sends a command's result. An Error becomes a 400 whose body is its text as a quoted JSON string,
// Json text is sent as it stands, and Bytes are copied into the body. The keep-alive wish passed
// in is not final: write() turns it off while part of the request body is unread.
void HttpSession::answer(unsigned version, bool keep_alive, Reply reply) {
  Response response{reply.kind == Reply::Kind::Error ? http::status::bad_request : http::status::ok, version};
  response.set(http::field::cache_control, "no-store");
  switch (reply.kind) {
    case Reply::Kind::Json:
      response.set(http::field::content_type, "application/json");
      response.body() = std::move(reply.text);
      break;
    case Reply::Kind::Bytes:
      response.set(http::field::content_type, "application/octet-stream");
      response.body().assign(reply.bytes.begin(), reply.bytes.end());
      break;
    case Reply::Kind::Error:
      response.set(http::field::content_type, "application/json");
      response.body() = json_string_text(reply.text);
      break;
  }
  response.keep_alive(keep_alive);
  write(std::move(response));
}

void HttpSession::asset(const Header& request) {
  auto found = find_page_asset(server_->assets, request.target());
  if (!found) {
    return write_whole(request,
                       text_response(request, http::status::not_found, found.error(), "text/plain; charset=utf-8"));
  }
  Response response{http::status::ok, request.version()};
  response.set(http::field::content_type, found->content_type);
  // The program's pages, their frames and their workers (a worker takes the policy of its own
  // script) load only from the program: nothing a plug-in puts in front of the window reaches
  // another machine, and a frame that navigates itself elsewhere is stopped before the request leaves.
  response.set("Content-Security-Policy", server_->access.page_policy());
  // Files under the immutable prefix may be reused for a year (365 x 86400 = 31536000 seconds)
  // without asking, so their content must not change under the same address. Other assets are
  // checked with the server before reuse.
  response.set(http::field::cache_control,
               found->key.starts_with("/_app/immutable/") ? "public, max-age=31536000, immutable" : "no-cache");
  // The table holds brotli data: a client that names br gets the bytes as stored, and for others
  // they are unpacked here.
  const auto accepted = header(request, http::to_string(http::field::accept_encoding));
  if (accepted && accepted->find("br") != std::string_view::npos) {
    response.set(http::field::content_encoding, "br");
    response.body().assign(reinterpret_cast<const char*>(found->entry->data), found->entry->size);
  } else {
    auto bytes = decompress_asset(*found->entry);
    if (!bytes) return write_whole(request, text_response(request, http::status::internal_server_error, bytes.error(),
                                                          "text/plain; charset=utf-8"));
    response.body().assign(bytes->begin(), bytes->end());
  }
  // One address has two encodings, so a cache must keep them apart by what the client accepts.
  response.set(http::field::vary, "Accept-Encoding");
  write_whole(request, std::move(response));
}

// Runs once an answer is completely written. The write's deadline is lifted first so that it does
// not carry over into the wait for the next request. Without keep-alive only the sending side is
// shut and no new read is started here.
void HttpSession::finish_answer(bool keep_alive) {
  stream_.expires_never();
  if (!keep_alive) {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    return;
  }
  wait_for_request();
}

template <class Message>
void HttpSession::send_message(std::shared_ptr<Message> message) {
  stream_.expires_after(limits().transfer_timeout);
  // The handler holds the message, which the write reads until it completes, and the session
  // itself. After an error nothing further is started.
  http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code error, std::size_t) {
    if (error) return;
    self->finish_answer(message->keep_alive());
  });
}

void HttpSession::write_whole(const Header& request, Response response) {
  response.keep_alive(keeps_alive(request));
  // Sized before the body is cleared: with a 5-byte body a HEAD answer still says Content-Length:
  // 5, and keep_length stops write() from recomputing it as 0.
  response.prepare_payload();
  if (request.method() == http::verb::head) {
    response.body().clear();
    return write(std::move(response), true);
  }
  write(std::move(response));
}

void HttpSession::write(Response response, bool keep_length) {
  // The unread rest of a body would otherwise be taken for the start of the next request.
  if (body_unread_) response.keep_alive(false);
  if (!keep_length) response.prepare_payload();
  send_message(std::make_shared<Response>(std::move(response)));
}

}  // namespace quorex::shell::server_detail
