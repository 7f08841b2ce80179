#pragma once

// The server's connection state, shared by the two units that define its parts: requests and
// answers (server.cpp) and the local-file route (server_files.cpp).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "shell/local_files.h"
#include "shell/request.h"
#include "shell/server.h"

namespace quorex::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace server_detail {

// A range is answered in parts of at most this size; the client asks again for the rest.
inline constexpr std::uint64_t kRangeChunk = 8ull << 20;
// Bodies stream in and files stream out in pieces of this size.
inline constexpr std::size_t kTransferChunk = 256u << 10;

using Header = http::request_header<>;
using Response = http::response<http::string_body>;

std::optional<std::string_view> header(const Header& request, std::string_view name);
// What message::keep_alive() answers, for a header read on its own.
bool keeps_alive(const Header& request);
Response text_response(const Header& request, http::status status, std::string body, std::string_view type);
// A JSON string answer: the body is MESSAGE quoted.
Response json_error(const Header& request, http::status status, const std::string& message);

// The local-file route's answers are never active content under our origin, and a file shown
// as a page loads nothing from elsewhere.
template <class Fields>
void mark_inert(Fields& fields) {
  fields.set("Content-Security-Policy",
             "sandbox; default-src 'self' data: blob:; style-src 'self' 'unsafe-inline' data: blob:");
  fields.set("X-Content-Type-Options", "nosniff");
}

// A connection the server may close to make room while it waits for a request.
class Evictable {
 public:
  virtual ~Evictable() = default;
  virtual void evict() = 0;
};

}  // namespace server_detail

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  Impl(asio::io_context& io, App& app, AccessControl& access, const AssetTable& assets, EventHub& events,
       Routes routes, ServerLimits limits)
      : io(io),
        app(app),
        access(access),
        assets(assets),
        events(events),
        routes(std::move(routes)),
        limits(limits),
        acceptor(io),
        backoff(io) {}

  void accept();

  // The window whose secret the request carries: the header first (a native window's page),
  // else a session cookie (a browser tab).
  std::optional<std::string> authenticate(const server_detail::Header& request, std::optional<std::string_view> protocol_secret) const;

  // Takes a connection slot; at the cap the longest idle connection makes room, and with
  // none idle the new one is refused.
  bool admit() {
    std::shared_ptr<server_detail::Evictable> victim;
    {
      std::scoped_lock lock(mutex);
      if (connections >= limits.max_connections) {
        victim = take_longest_idle();
        if (!victim) return false;
      }
      ++connections;
    }
    if (victim) victim->evict();
    return true;
  }

  void release() {
    std::scoped_lock lock(mutex);
    --connections;
  }

  // True when an idle connection was told to close.
  bool evict_longest_idle() {
    std::shared_ptr<server_detail::Evictable> victim;
    {
      std::scoped_lock lock(mutex);
      victim = take_longest_idle();
    }
    if (!victim) return false;
    victim->evict();
    return true;
  }

  std::uint64_t mark_idle(std::weak_ptr<server_detail::Evictable> connection) {
    std::scoped_lock lock(mutex);
    idle.emplace(++idle_serial, std::move(connection));
    return idle_serial;
  }

  void mark_busy(std::uint64_t key) {
    std::scoped_lock lock(mutex);
    idle.erase(key);
  }

  asio::io_context& io;
  App& app;
  AccessControl& access;
  const AssetTable& assets;
  EventHub& events;
  Routes routes;
  const ServerLimits limits;
  tcp::acceptor acceptor;
  asio::steady_timer backoff;
  // Set by stop(): sessions that end afterwards no longer reach the hub, which may be gone.
  std::atomic_bool stopped{false};

 private:
  std::shared_ptr<server_detail::Evictable> take_longest_idle() {
    while (!idle.empty()) {
      auto oldest = idle.begin();
      auto connection = oldest->second.lock();
      idle.erase(oldest);
      if (connection) return connection;
    }
    return nullptr;
  }

  std::mutex mutex;
  std::size_t connections = 0;
  // Connections waiting for a request, oldest first.
  std::uint64_t idle_serial = 0;
  std::map<std::uint64_t, std::weak_ptr<server_detail::Evictable>> idle;
};

namespace server_detail {

// One admitted connection's place under the cap, given back when the connection ends.
class ConnectionSlot {
 public:
  explicit ConnectionSlot(std::shared_ptr<Server::Impl> server) : server_(std::move(server)) {}
  ConnectionSlot(ConnectionSlot&&) noexcept = default;
  ConnectionSlot& operator=(ConnectionSlot&&) = delete;
  ~ConnectionSlot() {
    if (server_) server_->release();
  }

 private:
  std::shared_ptr<Server::Impl> server_;
};

class HttpSession final : public Evictable, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, std::shared_ptr<Server::Impl> server)
      : stream_(std::move(socket)), server_(std::move(server)), slot_(server_) {}

  void run();
  void evict() override;

 private:
  const ServerLimits& limits() const { return server_->limits; }

  // A connection may wait up to the idle timeout for the first byte of its next request
  // (browsers open some ahead of use); from there its header must arrive within the header
  // timeout.
  void wait_for_request();
  void read_header();

  // Everything here looks at the header only: a refused request has none of its body read.
  void handle(const Header& request);
  void redeem(const Header& request);
  void plugin_realm(const Header& request);
  void too_large(const Header& request, std::uint64_t limit);

  // A raw body the command streams to a file goes there; any other body is read into memory
  // under the small limit.
  void command_body(std::string label, std::string name);
  void read_body(std::string label, std::string name, Headers headers, bool raw);

  // Piece by piece: read on this strand, written to the file on the blocking pool.
  void stream_body(std::string label, std::string name, Headers headers, std::shared_ptr<SpooledBody> spool);
  void read_chunk();
  void command(const Header& request, std::string label, std::string name, Headers headers, RequestBody body);
  void answer(unsigned version, bool keep_alive, Reply reply);
  void asset(const Header& request);

  // Serves a local file the user can read, whole or one byte range of it. The file is opened
  // and read on the blocking pool and sent piece by piece.
  void local_file(std::string file_path, std::optional<std::string> plugin);
  void local_file_error(http::status status, const std::string& why);
  void serve_file(OpenedFile opened, const std::string& file_path);
  void send_file_chunk(bool keep_alive);
  void finish_answer(bool keep_alive);
  template <class Message>
  void send_message(std::shared_ptr<Message> message);

  // `keep_length`: a HEAD answer whose Content-Length names the body it leaves out. A body
  // left unread ends the connection after the answer.
  void write(Response response, bool keep_length = false);
  // Every answer to a request whose header was read: kept alive as the request asks and sized
  // for its body, which an answer to HEAD then leaves out.
  void write_whole(const Header& request, Response response);

  struct PendingCall {
    std::string label;
    std::string name;
    Headers headers;
  };
  beast::tcp_stream stream_;
  std::shared_ptr<Server::Impl> server_;
  ConnectionSlot slot_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> header_;
  std::optional<http::request_parser<http::vector_body<std::uint8_t>>> body_;
  std::optional<http::request_parser<http::buffer_body>> raw_;
  std::shared_ptr<SpooledBody> spool_;
  PendingCall pending_;
  std::vector<char> chunk_;
  std::shared_ptr<platform::UniqueFd> file_;
  std::uint64_t offset_ = 0;
  std::uint64_t left_ = 0;
  std::uint64_t idle_key_ = 0;
  bool idle_ = false;
  bool body_unread_ = false;
};

}  // namespace server_detail

}  // namespace quorex::shell
