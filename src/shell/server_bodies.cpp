// The command bodies an HTTP session reads: a JSON or byte body kept in memory, or a byte body
// spooled to a file piece by piece.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <boost/asio/post.hpp>

#include "json/json.h"
#include "shell/app.h"
#include "shell/server_session.h"
#include "shell/spooled_body.h"

namespace quorex::shell::server_detail {

namespace {

// Whole mebibytes, rounded down: 10485760 gives "10 MiB".
std::string mebibytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A repeated key is refused as the argument it lies in, before any argument is read.
std::string body_refusal(const std::string& command, const std::variant<json::ReadError, json::RepeatedKey>& error) {
  if (const auto* repeated = std::get_if<json::RepeatedKey>(&error)) {
    return "invalid args `" + repeated->argument + "` for command `" + command + "`: " + repeated->error.message;
  }
  return "Invalid JSON body: " + std::get<json::ReadError>(error).display();
}

}  // namespace

// The flag is set before the answer is written, because write() looks at it and then ends the
// connection instead of reading the oversized rest.
void HttpSession::too_large(const Header& request, std::uint64_t limit) {
  body_unread_ = true;
  write_whole(request, json_error(request, http::status::payload_too_large,
                                  "Request body exceeds the " + mebibytes(limit) + " limit of this call"));
}

void HttpSession::command_body(std::string label, std::string name) {
  const Header& request = header_->get();
  Headers headers;
  // Copied out now, since the parser that owns these fields is moved away when the body is read.
  for (const auto& field : request) headers.add(std::string(field.name_string()), std::string(field.value()));
  const auto type = header(request, http::to_string(http::field::content_type));
  const bool raw = type && type->starts_with("application/octet-stream");
  if (!raw || !server_->routes.spool_path) return read_body(std::move(label), std::move(name), std::move(headers), raw);
  // The path is looked up on the blocking pool, then control goes back to the stream's executor,
  // where the session's members are used. If the lookup gives no path, the body is read into
  // memory as raw bytes after all.
  asio::post(server_->app.blocking_pool(), [self = shared_from_this(), label = std::move(label),
                                             name = std::move(name), headers = std::move(headers)]() mutable {
    auto path = self->server_->routes.spool_path(name, headers);
    std::shared_ptr<SpooledBody> spool;
    if (path) spool = std::make_shared<SpooledBody>(std::move(*path), self->server_->app.blocking_pool());
    asio::post(self->stream_.get_executor(), [self, label = std::move(label), name = std::move(name),
                                              headers = std::move(headers), spool = std::move(spool)]() mutable {
      if (!spool) return self->read_body(std::move(label), std::move(name), std::move(headers), true);
      self->stream_body(std::move(label), std::move(name), std::move(headers), std::move(spool));
    });
  });
}

void HttpSession::read_body(std::string label, std::string name, Headers headers, bool raw) {
  const std::uint64_t limit = limits().json_body_limit;
  const Header& request = header_->get();
  // A declared length over the limit is refused before any of the body is read here. A chunked
  // body declares no length, so the parser's body_limit catches it while it arrives.
  if (auto length = header_->content_length(); length && *length > limit) return too_large(request, limit);
  // The body parser continues from the header already read. From here header_ is moved from, so
  // the completion handler takes the request from body_.
  body_.emplace(std::move(*header_));
  body_->body_limit(limit);
  auto done = [self = shared_from_this(), label = std::move(label), name = std::move(name),
               headers = std::move(headers), raw](beast::error_code error, std::size_t) mutable {
    if (error == http::error::body_limit) return self->too_large(self->body_->get(), self->limits().json_body_limit);
    if (error) return;
    // The whole body is off the connection now, so the connection can be kept for another request,
    // even when the JSON is refused below.
    self->body_unread_ = false;
    self->stream_.expires_never();
    auto& message = self->body_->get();
    RequestBody body;
    if (raw) {
      body = std::move(message.body());
    } else {
      std::string_view text(reinterpret_cast<const char*>(message.body().data()), message.body().size());
      // An empty or blank body, such as a lone line break, gives a default json::Value instead of
      // a parse error.
      if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        body = json::Value();
      } else {
        auto parsed = json::parse_request_body(text);
        if (!parsed) {
          return self->write_whole(message, json_error(message, http::status::bad_request, body_refusal(name, parsed.error())));
        }
        body = std::move(*parsed);
      }
      // Read: the text goes before the command runs, which holds only the parsed values.
      { auto released = std::move(message.body()); }
    }
    self->command(message, std::move(label), std::move(name), std::move(headers), std::move(body));
  };
  // A request without a body is complete as soon as its header is parsed, so the handler runs at
  // once.
  if (body_->is_done()) return done({}, 0);
  // One deadline covers the whole body here, while read_chunk() starts a new one for each piece.
  stream_.expires_after(limits().transfer_timeout);
  http::async_read(stream_, buffer_, *body_, std::move(done));
}

// Sets up the state that read_chunk() carries from piece to piece: the parser, the spool, the call
// to make at the end and one reusable buffer. The length check comes first because too_large()
// still needs the request in header_.
void HttpSession::stream_body(std::string label, std::string name, Headers headers, std::shared_ptr<SpooledBody> spool) {
  const std::uint64_t limit = limits().streamed_body_limit;
  if (auto length = header_->content_length(); length && *length > limit) return too_large(header_->get(), limit);
  raw_.emplace(std::move(*header_));
  raw_->body_limit(limit);
  spool_ = std::move(spool);
  pending_ = PendingCall{std::move(label), std::move(name), std::move(headers)};
  chunk_.resize(kTransferChunk);
  read_chunk();
}

// One turn of the loop: read a piece on the stream's executor, append it on the blocking pool,
// come back and start again. The next read waits for the append, so chunk_ is never overwritten
// while it is being saved, and a slow disk slows the sender. Once the parser is done, the spool
// and the stored call go to command().
void HttpSession::read_chunk() {
  if (raw_->is_done()) {
    return asio::post(stream_.get_executor(), [self = shared_from_this()] {
      self->body_unread_ = false;
      self->command(self->raw_->get(), std::move(self->pending_.label), std::move(self->pending_.name),
                    std::move(self->pending_.headers), std::move(self->spool_));
    });
  }
  // The parser moves this pointer and size forward as it fills the buffer, so both are set afresh
  // before each read.
  raw_->get().body().data = chunk_.data();
  raw_->get().body().size = chunk_.size();
  stream_.expires_after(limits().transfer_timeout);
  http::async_read(stream_, buffer_, *raw_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    // need_buffer only says that the piece is full and more body follows, so it is not treated as
    // a failure.
    if (error == http::error::need_buffer) error = {};
    if (error == http::error::body_limit) return self->too_large(self->raw_->get(), self->limits().streamed_body_limit);
    if (error) return;
    self->stream_.expires_never();
    // size now holds the room left over: with 262144 bytes offered and 100000 left, 162144
    // arrived. The last piece is usually a short one.
    const std::size_t got = self->chunk_.size() - self->raw_->get().body().size;
    asio::post(self->server_->app.blocking_pool(), [self, got] {
      self->spool_->append(std::string_view(self->chunk_.data(), got));
      asio::post(self->stream_.get_executor(), [self] { self->read_chunk(); });
    });
  });
}

}  // namespace quorex::shell::server_detail
