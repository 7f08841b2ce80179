#pragma once

// The event socket's state, shared by the two units that define its parts: the handshake
// (event_socket.cpp) and the frames read and written after it (event_socket_frames.cpp).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "shell/event_socket.h"
#include "shell/events.h"

namespace quorex::shell::event_socket_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

class EventSocket final : public EventConnection, public std::enable_shared_from_this<EventSocket> {
 public:
  EventSocket(asio::ip::tcp::socket&& socket, EventHub& hub, EventSocketOptions options)
      : ws_(std::move(socket)), hub_(hub), options_(std::move(options)) {}

  void run(http::request<http::empty_body> upgrade);
  void send(std::shared_ptr<const std::string> message) override;
  std::size_t pending_bytes() const override;

 private:
  void read();
  void write();
  // The stream failed or overflowed: nothing more is sent on it, and its window hears the
  // channel closed.
  void fail();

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

}  // namespace quorex::shell::event_socket_detail
