#include "shell/event_socket.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "shell/events.h"

namespace quorex::shell {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

class EventSocket final : public EventConnection, public std::enable_shared_from_this<EventSocket> {
 public:
  EventSocket(asio::ip::tcp::socket&& socket, EventHub& hub, EventSocketOptions options)
      : ws_(std::move(socket)), hub_(hub), options_(std::move(options)) {}

  void run(http::request<http::empty_body> upgrade) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator([protocol = options_.protocol](websocket::response_type& response) {
      if (protocol) response.set(http::field::sec_websocket_protocol, *protocol);
    }));
    ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->hub_.attach(self->options_.label, self->weak_from_this());
      self->read();
    });
  }

  void send(std::shared_ptr<const std::string> message) override {
    pending_ += static_cast<std::int64_t>(message->size());
    asio::post(ws_.get_executor(), [self = shared_from_this(), message = std::move(message)] {
      if (self->dead_ || self->queued_bytes_ + message->size() > self->options_.queue_limit) {
        self->pending_ -= static_cast<std::int64_t>(message->size());
        // A page that stops reading is cut off rather than held in memory.
        if (!self->dead_) self->fail();
        return;
      }
      self->queued_bytes_ += message->size();
      self->queue_.push_back(message);
      if (self->queue_.size() == 1) self->write();
    });
  }

  std::size_t pending_bytes() const override {
    auto pending = pending_.load();
    return pending > 0 ? static_cast<std::size_t>(pending) : 0;
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->fail();
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  void write() {
    ws_.text(true);
    auto message = queue_.front();
    ws_.async_write(asio::buffer(*message), [self = shared_from_this(), message](beast::error_code error, std::size_t) {
      if (self->dead_) return;
      if (error) return self->fail();
      self->queued_bytes_ -= message->size();
      self->pending_ -= static_cast<std::int64_t>(message->size());
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  // The stream failed or overflowed: nothing more is sent on it, and its window hears the
  // channel closed.
  void fail() {
    if (dead_) return;
    dead_ = true;
    pending_ -= static_cast<std::int64_t>(queued_bytes_);
    queue_.clear();
    queued_bytes_ = 0;
    beast::get_lowest_layer(ws_).close();
    if (!options_.hub_alive || options_.hub_alive()) hub_.detach(this);
  }

  websocket::stream<beast::tcp_stream> ws_;
  EventHub& hub_;
  EventSocketOptions options_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queued_bytes_ = 0;
  // Bytes handed to send() and not yet written or dropped; read from any thread.
  std::atomic<std::int64_t> pending_{0};
  bool dead_ = false;
};

}  // namespace

void start_event_socket(asio::ip::tcp::socket&& socket, http::request<http::empty_body> upgrade, EventHub& hub,
                        EventSocketOptions options) {
  std::make_shared<EventSocket>(std::move(socket), hub, std::move(options))->run(std::move(upgrade));
}

}  // namespace quorex::shell
