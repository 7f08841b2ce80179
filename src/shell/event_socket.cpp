/*
 * Starts a page's event socket: it completes the WebSocket handshake, attaches the connection to
 * the hub and begins the read loop. No one outside owns the session; the handlers of its pending
 * operations hold the shared pointers that keep it alive.
 */
#include "shell/event_socket.h"

#include <memory>
#include <utility>

#include "shell/event_socket_session.h"

namespace quorex::shell {

namespace event_socket_detail {

void EventSocket::run(http::request<http::empty_body> upgrade) {
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.set_option(websocket::stream_base::decorator([protocol = options_.protocol](websocket::response_type& response) {
    if (protocol) response.set(http::field::sec_websocket_protocol, *protocol);
  }));
  ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code error) {
    // A failed handshake needs no detach, since the hub has not met this connection yet; the
    // session ends with this handler.
    if (error) return;
    // The hub gets a weak pointer, so being listed there does not prolong the socket's life.
    self->hub_.attach(self->options_.label, self->weak_from_this());
    self->read();
  });
}

}  // namespace event_socket_detail

void start_event_socket(boost::asio::ip::tcp::socket&& socket,
                        boost::beast::http::request<boost::beast::http::empty_body> upgrade, EventHub& hub,
                        EventSocketOptions options) {
  std::make_shared<event_socket_detail::EventSocket>(std::move(socket), hub, std::move(options))
      ->run(std::move(upgrade));
}

}  // namespace quorex::shell
