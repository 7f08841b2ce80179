#include "shell/server.h"

#include <atomic>
#include <charconv>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "core/percent_encoding.h"
#include "json/json.h"
#include "shell/access.h"
#include "shell/app.h"
#include "shell/assets.h"
#include "shell/events.h"

namespace quorex::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::uint64_t kBodyLimit = 4ull << 30;
constexpr std::string_view kSessionCookiePrefix = "quorex_s_";
constexpr std::string_view kLabelCookie = "quorex_label";
constexpr std::string_view kSecretHeader = "X-Quorex-Secret";
constexpr std::string_view kProtocolPrefix = "quorex.";
// Local files for the page: /__quorex/asset/<percent-encoded absolute path>.
constexpr std::string_view kLocalFilePrefix = "/__quorex/asset/";
// An open-ended range is answered in parts of at most this size.
constexpr std::uint64_t kRangeChunk = 8ull << 20;

using Request = http::request<http::vector_body<std::uint8_t>>;
using Response = http::response<http::string_body>;

std::optional<std::string> query_value(std::string_view target, std::string_view name) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      return eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::vector<std::pair<std::string_view, std::string_view>> parse_cookies(std::string_view header) {
  std::vector<std::pair<std::string_view, std::string_view>> cookies;
  while (!header.empty()) {
    auto semi = header.find(';');
    std::string_view item = header.substr(0, semi);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    auto eq = item.find('=');
    if (eq != std::string_view::npos) cookies.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    if (semi == std::string_view::npos) break;
    header.remove_prefix(semi + 1);
  }
  return cookies;
}

std::optional<std::string_view> header(const Request& request, std::string_view name) {
  auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return it->value();
}

Response text_response(const Request& request, http::status status, std::string body, std::string_view type) {
  Response response{status, request.version()};
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

Response forbidden(const Request& request) {
  return text_response(request, http::status::forbidden, "Forbidden", "text/plain; charset=utf-8");
}

std::string json_string_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

Response json_error(const Request& request, http::status status, const std::string& message) {
  return text_response(request, status, json_string_text(message), "application/json");
}

// A local route to send the page to after the token exchange; never another site.
std::string safe_next(std::optional<std::string> next) {
  if (!next || next->empty() || (*next)[0] != '/' || next->starts_with("//") || next->starts_with("/\\")) return "/";
  for (char c : *next) {
    if (static_cast<unsigned char>(c) < 0x20) return "/";
  }
  return *next;
}

}  // namespace

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  Impl(asio::io_context& io, App& app, AccessControl& access, const AssetTable& assets, EventHub& events,
       Routes routes)
      : io(io), app(app), access(access), assets(assets), events(events), routes(std::move(routes)), acceptor(io) {}

  void accept();

  // The window whose secret the request carries: the header first (a native window's page),
  // else a session cookie (a browser tab).
  std::optional<std::string> authenticate(const Request& request, std::optional<std::string_view> protocol_secret) const {
    if (auto secret = header(request, kSecretHeader)) return access.label_for_secret(*secret);
    if (protocol_secret) return access.label_for_secret(*protocol_secret);
    if (auto cookies = header(request, "Cookie")) {
      for (const auto& [name, value] : parse_cookies(*cookies)) {
        if (!name.starts_with(kSessionCookiePrefix)) continue;
        if (auto label = access.label_for_secret(value)) return label;
      }
    }
    return std::nullopt;
  }

  asio::io_context& io;
  App& app;
  AccessControl& access;
  const AssetTable& assets;
  EventHub& events;
  Routes routes;
  tcp::acceptor acceptor;
  // Set by stop(): sessions that end afterwards no longer reach the hub, which may be gone.
  std::atomic_bool stopped{false};
};

namespace {

class WebSocketSession final : public EventConnection, public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(tcp::socket&& socket, std::shared_ptr<Server::Impl> server)
      : ws_(std::move(socket)), server_(std::move(server)) {}

  void run(Request request, std::string label, std::optional<std::string> protocol) {
    label_ = std::move(label);
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator([protocol](websocket::response_type& response) {
      if (protocol) response.set(http::field::sec_websocket_protocol, *protocol);
    }));
    // The upgrade request is read with a vector body; the handshake needs only its header.
    http::request<http::empty_body> upgrade{request.base()};
    ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->server_->events.attach(self->label_, self->weak_from_this());
      self->read();
    });
  }

  void send(std::shared_ptr<const std::string> message) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), message = std::move(message)] {
      self->queue_.push_back(message);
      if (self->queue_.size() == 1) self->write();
    });
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) {
        if (!self->server_->stopped) self->server_->events.detach(self.get());
        return;
      }
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  void write() {
    ws_.text(true);
    ws_.async_write(asio::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) {
        self->queue_.clear();
        return;
      }
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<Server::Impl> server_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::string label_;
};

class HttpSession final : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, std::shared_ptr<Server::Impl> server)
      : stream_(std::move(socket)), server_(std::move(server)) {}

  void run() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    stream_.expires_never();
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return;
      self->handle(self->parser_->release());
    });
  }

  void handle(Request request) {
    auto& server = *server_;
    const auto host = header(request, http::to_string(http::field::host));
    if (!host || !server.access.host_allowed(*host) || !server.access.origin_allowed(header(request, "Origin"))) {
      return write(forbidden(request));
    }
    std::string_view target = request.target();
    std::string_view path = target.substr(0, target.find('?'));

    if (path == "/__quorex/auth" && request.method() == http::verb::get) return redeem(request);

    std::optional<std::string> protocol;
    std::optional<std::string> protocol_secret;
    if (websocket::is_upgrade(request)) {
      if (auto offered = header(request, http::to_string(http::field::sec_websocket_protocol))) {
        std::string_view list = *offered;
        while (!list.empty()) {
          auto comma = list.find(',');
          std::string_view item = list.substr(0, comma);
          while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
          while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
          if (item.starts_with(kProtocolPrefix)) {
            protocol = std::string(item);
            protocol_secret = std::string(item.substr(kProtocolPrefix.size()));
          }
          if (comma == std::string_view::npos) break;
          list.remove_prefix(comma + 1);
        }
      }
    }
    auto label = server.authenticate(request, protocol_secret);
    if (!label) return write(forbidden(request));

    if (websocket::is_upgrade(request)) {
      if (path != "/__quorex/events") return write(forbidden(request));
      std::make_shared<WebSocketSession>(stream_.release_socket(), server_)
          ->run(std::move(request), std::move(*label), std::move(protocol));
      return;
    }
    if (path.starts_with("/ipc/")) {
      if (request.method() != http::verb::post) {
        return write(json_error(request, http::status::method_not_allowed, "Commands are called with POST"));
      }
      return command(std::move(request), std::move(*label), percent_decode(path.substr(5)));
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      return write(text_response(request, http::status::method_not_allowed, "Method not allowed",
                                 "text/plain; charset=utf-8"));
    }
    if (path.starts_with(kLocalFilePrefix)) return local_file(request, percent_decode(path.substr(kLocalFilePrefix.size() - 1)));
    asset(request);
  }

  void redeem(const Request& request) {
    auto token = query_value(request.target(), "token");
    auto grant = token ? server_->access.redeem_token(*token) : std::nullopt;
    if (!grant) return write(forbidden(request));
    const auto& [label, secret] = *grant;
    Response response{http::status::see_other, request.version()};
    response.set(http::field::location, safe_next(query_value(request.target(), "next")));
    response.set(http::field::cache_control, "no-store");
    response.insert(http::field::set_cookie, std::string(kSessionCookiePrefix) + label + "=" + secret +
                                                 "; Path=/; HttpOnly; SameSite=Strict");
    response.insert(http::field::set_cookie, std::string(kLabelCookie) + "=" + label + "; Path=/; SameSite=Strict");
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    write(std::move(response));
  }

  void command(Request request, std::string label, std::string name) {
    CommandRequest call;
    call.name = std::move(name);
    for (const auto& field : request) call.headers.add(std::string(field.name_string()), std::string(field.value()));
    const auto type = header(request, http::to_string(http::field::content_type));
    if (type && type->starts_with("application/octet-stream")) {
      call.body = std::move(request.body());
    } else {
      std::string_view text(reinterpret_cast<const char*>(request.body().data()), request.body().size());
      if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        call.body = json::Value();
      } else {
        auto parsed = json::parse(text);
        if (!parsed) return write(json_error(request, http::status::bad_request, "Invalid JSON body: " + parsed.error().display()));
        call.body = std::move(*parsed);
      }
    }
    call.sender = Sender{&server_->app, std::move(label)};
    const unsigned version = request.version();
    const bool keep_alive = request.keep_alive();
    call.reply = ReplyChannel([self = shared_from_this(), version, keep_alive](Reply reply) {
      asio::post(self->stream_.get_executor(), [self, version, keep_alive, reply = std::move(reply)]() mutable {
        self->answer(version, keep_alive, std::move(reply));
      });
    });

    if (call.name.starts_with("plugin:") && call.name.find('|') != std::string::npos) {
      server_->routes.plugin(std::move(call));
      return;
    }
    const std::string requested = call.name;
    if (!server_->routes.command(std::move(call))) {
      write(json_error(request, http::status::not_found, "Command " + requested + " not found"));
    }
  }

  void answer(unsigned version, bool keep_alive, Reply reply) {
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
    response.prepare_payload();
    write(std::move(response));
  }

  void asset(const Request& request) {
    auto found = find_page_asset(server_->assets, request.target());
    if (!found) return write(text_response(request, http::status::not_found, found.error(), "text/plain; charset=utf-8"));
    Response response{http::status::ok, request.version()};
    response.set(http::field::content_type, found->content_type);
    response.set(http::field::cache_control,
                 found->key.starts_with("/_app/immutable/") ? "public, max-age=31536000, immutable" : "no-cache");
    const auto accepted = header(request, http::to_string(http::field::accept_encoding));
    if (accepted && accepted->find("br") != std::string_view::npos) {
      response.set(http::field::content_encoding, "br");
      response.body().assign(reinterpret_cast<const char*>(found->entry->data), found->entry->size);
    } else {
      auto bytes = decompress_asset(*found->entry);
      if (!bytes) return write(text_response(request, http::status::internal_server_error, bytes.error(),
                                             "text/plain; charset=utf-8"));
      response.body().assign(bytes->begin(), bytes->end());
    }
    response.set(http::field::vary, "Accept-Encoding");
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    if (request.method() == http::verb::head) {
      response.body().clear();
      return write(std::move(response), true);
    }
    write(std::move(response));
  }

  // Serves a local file the user can read, whole or one byte range of it.
  void local_file(const Request& request, const std::string& file_path) {
    auto not_found = [&](const std::string& why) {
      write(text_response(request, http::status::not_found, why, "text/plain; charset=utf-8"));
    };
    if (file_path.empty() || file_path[0] != '/') return not_found("Asset paths are absolute");
    beast::error_code error;
    http::file_body::value_type file;
    file.open(file_path.c_str(), beast::file_mode::scan, error);
    if (error) return not_found("Failed to open " + file_path + ": " + error.message());
    const std::uint64_t size = file.size();
    std::uint64_t first = 0, last = size == 0 ? 0 : size - 1;
    bool ranged = false;
    if (auto range = header(request, http::to_string(http::field::range)); range && range->starts_with("bytes=")) {
      std::string_view spec = range->substr(6);
      const auto dash = spec.find('-');
      if (dash != std::string_view::npos && spec.find(',') == std::string_view::npos) {
        auto number = [](std::string_view text, std::uint64_t& out) {
          auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
          return ec == std::errc() && end == text.data() + text.size() && !text.empty();
        };
        std::uint64_t a = 0, b = 0;
        const auto left = spec.substr(0, dash), right = spec.substr(dash + 1);
        if (left.empty() && number(right, b) && b > 0) {  // the last b bytes
          first = b >= size ? 0 : size - b;
          ranged = true;
        } else if (number(left, a)) {
          first = a;
          last = right.empty() ? std::min(size - 1, a + kRangeChunk - 1) : (number(right, b) ? std::min(b, size - 1) : 0);
          ranged = right.empty() || number(right, b);
        }
        if (ranged && (size == 0 || first >= size || first > last)) {
          Response refused{http::status::range_not_satisfiable, request.version()};
          refused.set(http::field::content_range, "bytes */" + std::to_string(size));
          refused.keep_alive(request.keep_alive());
          refused.prepare_payload();
          return write(std::move(refused));
        }
      }
    }
    if (!ranged) {
      auto response = std::make_shared<http::response<http::file_body>>(http::status::ok, request.version());
      response->set(http::field::content_type, content_type_for(file_path));
      response->set(http::field::accept_ranges, "bytes");
      response->set(http::field::cache_control, "no-cache");
      response->body() = std::move(file);
      response->keep_alive(request.keep_alive());
      response->prepare_payload();
      if (request.method() == http::verb::head) {
        Response head{http::status::ok, request.version()};
        head.set(http::field::content_type, content_type_for(file_path));
        head.content_length(size);
        head.keep_alive(request.keep_alive());
        return write(std::move(head), true);
      }
      return send_message(std::move(response));
    }
    Response partial{http::status::partial_content, request.version()};
    partial.set(http::field::content_type, content_type_for(file_path));
    partial.set(http::field::accept_ranges, "bytes");
    partial.set(http::field::content_range,
                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    std::string& body = partial.body();
    body.resize(static_cast<std::size_t>(last - first + 1));
    file.file().seek(first, error);
    std::size_t done = 0;
    while (!error && done < body.size()) {
      const auto n = file.file().read(body.data() + done, body.size() - done, error);
      if (n == 0) break;
      done += n;
    }
    if (error) return not_found("Failed to read " + file_path + ": " + error.message());
    body.resize(done);
    partial.keep_alive(request.keep_alive());
    partial.prepare_payload();
    write(std::move(partial));
  }

  template <class Message>
  void send_message(std::shared_ptr<Message> message) {
    http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code error, std::size_t) {
      if (error) return;
      if (!message->keep_alive()) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      self->read();
    });
  }

  // `keep_length`: a HEAD answer whose Content-Length names the body it leaves out.
  void write(Response response, bool keep_length = false) {
    if (!keep_length) response.prepare_payload();
    send_message(std::make_shared<Response>(std::move(response)));
  }

  beast::tcp_stream stream_;
  std::shared_ptr<Server::Impl> server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::vector_body<std::uint8_t>>> parser_;
};

}  // namespace

void Server::Impl::accept() {
  acceptor.async_accept(asio::make_strand(io), [self = shared_from_this()](beast::error_code error, tcp::socket socket) {
    if (error) {
      if (error == asio::error::operation_aborted) return;
    } else {
      std::make_shared<HttpSession>(std::move(socket), self)->run();
    }
    self->accept();
  });
}

Server::Server(asio::io_context& io, App& app, AccessControl& access, const AssetTable& assets, EventHub& events,
               Routes routes)
    : impl_(std::make_shared<Impl>(io, app, access, assets, events, std::move(routes))) {}

Server::~Server() { stop(); }

Result<unsigned short> Server::listen(unsigned short port) {
  beast::error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  impl_->acceptor.open(endpoint.protocol(), error);
  if (!error) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) impl_->acceptor.bind(endpoint, error);
  if (!error) impl_->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return fail("Failed to listen on 127.0.0.1:" + std::to_string(port) + ": " + error.message());
  const auto bound = impl_->acceptor.local_endpoint().port();
  impl_->access.set_port(bound);
  impl_->accept();
  return bound;
}

void Server::stop() {
  if (!impl_) return;
  impl_->stopped = true;
  asio::post(impl_->acceptor.get_executor(), [impl = impl_] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
  });
}

}  // namespace quorex::shell
