#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

namespace quorex::shell {

class EventHub;

struct EventSocketOptions {
  std::string label;                    // the window the socket belongs to
  std::optional<std::string> protocol;  // the subprotocol to answer with
  // Frames waiting for the page; past it the socket is closed.
  std::size_t queue_limit = 0;
  // False once the hub may be gone: the socket then ends without telling it.
  std::function<bool()> hub_alive;
  // Held for as long as the socket lives (the server's connection slot).
  std::shared_ptr<void> hold;
};

// Accepts the page's event WebSocket on `socket` and attaches it to `hub` under its label.
// A page that stops reading is cut off once its queue passes the limit; a socket whose
// write failed sends nothing more. Either way the hub hears it closed.
void start_event_socket(boost::asio::ip::tcp::socket&& socket,
                        boost::beast::http::request<boost::beast::http::empty_body> upgrade, EventHub& hub,
                        EventSocketOptions options);

}  // namespace quorex::shell
