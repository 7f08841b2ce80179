/*
 * Answers requests for local files, moving between the blocking pool, which opens and reads the
 * file, and the stream's executor, which talks to the client. The file is opened first, then the
 * status, range and headers are settled and sent, and only then does a loop read and write the
 * content one piece at a time. That loop keeps its place in the session's file_, offset_, left_
 * and chunk_, so one file at a time is sent per session. Refusals and file answers alike are
 * marked inert before they leave.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "shell/app.h"
#include "shell/assets.h"
#include "shell/server_session.h"

namespace quorex::shell::server_detail {

// With a plugin given, only the plugin_file hook may open the path. Without one,
// local_file_refused can veto it before it is opened directly. A path that is empty or not
// absolute is answered at once, without using the pool.
void HttpSession::local_file(std::string file_path, std::optional<std::string> plugin) {
  if (file_path.empty() || file_path[0] != '/') return local_file_error(http::status::not_found, "Asset paths are absolute");
  asio::post(server_->app.blocking_pool(), [self = shared_from_this(), file_path = std::move(file_path),
                                            plugin = std::move(plugin)] {
    const auto& routes = self->server_->routes;
    // Shared, so that the handler posted back can move the opened file out although its own
    // captures are const.
    auto opened = std::make_shared<OpenedFile>();
    if (plugin) {
      // A plug-in's address: the guard resolves and opens it again, whatever it was when given.
      auto fd = routes.plugin_file ? routes.plugin_file(file_path, *plugin)
                                   : Result<platform::UniqueFd>(fail("Plugin asset addresses are not served here"));
      if (fd) {
        *opened = served_file(std::move(*fd), file_path);
      } else {
        opened->error = std::move(fd).error();
        // Makes serve_file() answer 403 instead of 404.
        opened->refused = true;
      }
    } else if (routes.local_file_refused && routes.local_file_refused(file_path)) {
      opened->error = "Plugin files are not served as local files: " + file_path;
    } else {
      *opened = open_local_file(file_path);
    }
    asio::post(self->stream_.get_executor(), [self, opened, file_path] { self->serve_file(std::move(*opened), file_path); });
  });
}

// Reads the request from header_, which this route leaves in place, unlike the body readers that
// move it away.
void HttpSession::local_file_error(http::status status, const std::string& why) {
  const Header& request = header_->get();
  auto response = text_response(request, status, why, "text/plain; charset=utf-8");
  mark_inert(response);
  write_whole(request, std::move(response));
}

void HttpSession::serve_file(OpenedFile opened, const std::string& file_path) {
  // A non-empty error text is what marks a failed open.
  if (!opened.error.empty()) {
    return local_file_error(opened.refused ? http::status::forbidden : http::status::not_found, opened.error);
  }
  const Header& request = header_->get();
  const std::uint64_t size = opened.size;
  // Every range is answered in parts of at most one chunk.
  const auto range = choose_range(header(request, http::to_string(http::field::range)), size, kRangeChunk);
  if (range.kind == ServedRange::Kind::Unsatisfiable) {
    Response refused{http::status::range_not_satisfiable, request.version()};
    // Tells the client the real size, so it can ask for a range that exists.
    refused.set(http::field::content_range, "bytes */" + std::to_string(size));
    mark_inert(refused);
    return write_whole(request, std::move(refused));
  }
  const bool ranged = range.kind == ServedRange::Kind::Partial;
  const std::uint64_t first = range.first, last = range.last;
  auto head = std::make_shared<http::response<http::empty_body>>(
      ranged ? http::status::partial_content : http::status::ok, request.version());
  head->set(http::field::content_type, content_type_for(file_path));
  head->set(http::field::accept_ranges, "bytes");
  if (ranged) {
    head->set(http::field::content_range,
              "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
  } else {
    head->set(http::field::cache_control, "no-cache");
  }
  mark_inert(*head);
  // Both ends are inclusive, so 0 to 8388607 is 8388608 bytes. An empty file has no last byte and
  // is handled apart.
  const std::uint64_t count = size == 0 ? 0 : last - first + 1;
  head->content_length(count);
  // This answer does not pass through write(), so the rule that an unread body ends the connection
  // is applied here.
  const bool keep_alive = keeps_alive(request) && !body_unread_;
  head->keep_alive(keep_alive);
  const bool send_body = request.method() != http::verb::head && count > 0;
  // The loop's state must be ready before the header is written, since its completion handler
  // starts the loop. HEAD requests and empty files stop after the header.
  if (send_body) {
    file_ = std::make_shared<platform::UniqueFd>(std::move(opened.fd));
    offset_ = first;
    left_ = count;
    chunk_.resize(kTransferChunk);
  }
  stream_.expires_after(limits().transfer_timeout);
  http::async_write(stream_, *head, [self = shared_from_this(), head, send_body, keep_alive](beast::error_code error,
                                                                                            std::size_t) {
    if (error) return;
    if (send_body) return self->send_file_chunk(keep_alive);
    self->finish_answer(keep_alive);
  });
}

// Sends one piece and calls itself until left_ is 0: a full 8 MiB range takes 32 pieces of 256 KiB
// if no read comes up short. The offset is passed to pread, so a short read just makes the next
// piece start earlier.
void HttpSession::send_file_chunk(bool keep_alive) {
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, chunk_.size()));
  asio::post(server_->app.blocking_pool(), [self = shared_from_this(), want, keep_alive] {
    ssize_t n;
    do {
      n = ::pread(self->file_->get(), self->chunk_.data(), want, static_cast<off_t>(self->offset_));
    } while (n < 0 && errno == EINTR);
    asio::post(self->stream_.get_executor(), [self, n, keep_alive] {
      // The file shrank or failed under us: the promised length cannot be kept.
      if (n <= 0) return self->stream_.close();
      // The deadline is renewed for each piece, so a large file may take long as long as every
      // piece gets through in time.
      self->stream_.expires_after(self->limits().transfer_timeout);
      asio::async_write(self->stream_, asio::buffer(self->chunk_.data(), static_cast<std::size_t>(n)),
                        [self, keep_alive](beast::error_code error, std::size_t written) {
                          if (error) return;
                          self->offset_ += written;
                          self->left_ -= written;
                          if (self->left_ > 0) return self->send_file_chunk(keep_alive);
                          // Closed before the connection goes back to waiting, so an idle
                          // connection holds no file open.
                          self->file_.reset();
                          self->finish_answer(keep_alive);
                        });
    });
  });
}

}  // namespace quorex::shell::server_detail
