#include "shell/server.h"

#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "core/percent_encoding.h"
#include "json/json.h"
#include "shell/access.h"
#include "shell/app.h"
#include "shell/assets.h"
#include "shell/event_socket.h"
#include "shell/events.h"
#include "shell/server_session.h"
#include "shell/spooled_body.h"

namespace quorex::shell {

namespace websocket = beast::websocket;

namespace {

using server_detail::Header;
using server_detail::Response;
using server_detail::header;
using server_detail::json_error;
using server_detail::keeps_alive;
using server_detail::text_response;

constexpr std::string_view kSessionCookiePrefix = "quorex_s_";
// The fragment that tells the redeeming tab its window label; the page keeps it per tab.
constexpr std::string_view kLabelFragment = "#quorex-label=";
constexpr std::string_view kAssetKeyFragment = "&quorex-assets=";
constexpr std::string_view kSecretHeader = "X-Quorex-Secret";
constexpr std::string_view kProtocolPrefix = "quorex.";
// How long the accept loop waits after a failure (out of descriptors) before trying again:
// briefly once an idle connection was told to close, longer when none could make room.
constexpr std::chrono::milliseconds kAcceptBackoff{100};
constexpr std::chrono::milliseconds kAcceptAfterEviction{5};

using Request = http::request<http::vector_body<std::uint8_t>>;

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

Response forbidden(const Header& request) {
  return text_response(request, http::status::forbidden, "Forbidden", "text/plain; charset=utf-8");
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

namespace server_detail {

std::optional<std::string_view> header(const Header& request, std::string_view name) {
  auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return it->value();
}

bool keeps_alive(const Header& request) {
  http::token_list connection(request[http::field::connection]);
  return request.version() < 11 ? connection.exists("keep-alive") : !connection.exists("close");
}

Response text_response(const Header& request, http::status status, std::string body, std::string_view type) {
  Response response{status, request.version()};
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  return response;
}

}  // namespace server_detail

std::optional<std::string> Server::Impl::authenticate(const Header& request,
                                                      std::optional<std::string_view> protocol_secret) const {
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

namespace server_detail {

void HttpSession::run() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
}

void HttpSession::evict() {
  asio::post(stream_.get_executor(), [self = shared_from_this()] {
    if (self->idle_) self->stream_.close();
  });
}

void HttpSession::wait_for_request() {
  idle_ = true;
  idle_key_ = server_->mark_idle(weak_from_this());
  if (buffer_.size() > 0) return read_header();
  stream_.expires_after(limits().idle_timeout);
  stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code error, std::size_t n) {
    self->buffer_.commit(n);
    if (error) return;
    self->read_header();
  });
}

void HttpSession::read_header() {
  header_.emplace();
  // The parser would weigh Content-Length against its own default; the body's reader does.
  header_->body_limit(boost::none);
  stream_.expires_after(limits().header_timeout);
  http::async_read_header(stream_, buffer_, *header_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error) return;
    self->idle_ = false;
    self->server_->mark_busy(self->idle_key_);
    self->stream_.expires_never();
    self->body_unread_ = !self->header_->is_done();
    self->handle(self->header_->get());
  });
}

void HttpSession::handle(const Header& request) {
  auto& server = *server_;
  const auto host = header(request, http::to_string(http::field::host));
  if (!host || !server.access.host_allowed(*host) || !server.access.origin_allowed(header(request, "Origin"))) {
    return write_whole(request, forbidden(request));
  }
  std::string_view target = request.target();
  std::string_view path = target.substr(0, target.find('?'));

  if (path == "/__quorex/auth" && request.method() == http::verb::get) return redeem(request);
  // Plug-in frames load this page without credentials; it runs in an opaque origin.
  if (path == "/__quorex/plugin-realm" &&
      (request.method() == http::verb::get || request.method() == http::verb::head)) {
    return plugin_realm(request);
  }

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
  if (!label) return write_whole(request, forbidden(request));

  if (websocket::is_upgrade(request)) {
    if (path != "/__quorex/events" || body_unread_) return write_whole(request, forbidden(request));
    EventSocketOptions options{std::move(*label), std::move(protocol), server.limits.event_queue_limit,
                               [server = server_] { return !server->stopped; },
                               std::make_shared<ConnectionSlot>(std::move(slot_))};
    start_event_socket(stream_.release_socket(), header_->release(), server.events, std::move(options));
    return;
  }
  if (path.starts_with("/ipc/")) {
    if (request.method() != http::verb::post) {
      return write_whole(request,
                         json_error(request, http::status::method_not_allowed, "Commands are called with POST"));
    }
    return command_body(std::move(*label), percent_decode(path.substr(5)));
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return write_whole(request, text_response(request, http::status::method_not_allowed, "Method not allowed",
                                              "text/plain; charset=utf-8"));
  }
  if (path.starts_with(kLocalFileRoute)) {
    // Whose address it is decides what it reaches, never a parameter a caller may leave out: a
    // plug-in's goes through the guard for the plug-in its grant was made for, the program's own
    // carries the run's key, and any other is refused.
    std::string_view rest = path.substr(kLocalFileRoute.size());
    if (auto plugin = query_value(target, "plugin")) {
      auto grant = query_value(target, "grant");
      if (!grant || !constant_time_equal(*grant, server.access.plugin_asset_grant(*plugin))) {
        return local_file_error(http::status::forbidden, "This address was not made for plugin " + *plugin);
      }
      return local_file(percent_decode(path.substr(kLocalFileRoute.size() - 1)), std::move(plugin));
    }
    const std::string& key = server.access.asset_key();
    if (rest.size() <= key.size() || rest[key.size()] != '/' || !constant_time_equal(rest.substr(0, key.size()), key)) {
      return local_file_error(http::status::forbidden, "Local file addresses are the program's own");
    }
    return local_file(percent_decode(rest.substr(key.size())), std::nullopt);
  }
  asset(request);
}

// The frame page of community plug-ins: only its own inline script (by hash) and blob: modules
// run, nothing connects, frames or submits, and the page is sandboxed even when opened alone.
void HttpSession::plugin_realm(const Header& request) {
  const AssetEntry* page = server_->assets.find("/plugin-realm.html");
  const AssetEntry* policy = server_->assets.find("/plugin-realm.csp");
  auto missing = [&] {
    return write_whole(request, text_response(request, http::status::not_found, "Plugin realm page is missing",
                                              "text/plain; charset=utf-8"));
  };
  if (!page || !policy) return missing();
  auto html = decompress_asset(*page);
  auto csp = decompress_asset(*policy);
  if (!html || !csp) return missing();
  Response response{http::status::ok, request.version()};
  response.set(http::field::content_type, "text/html; charset=utf-8");
  // The interface asks for the page under its build's version: that page never changes, so every
  // frame after the first is drawn from the browser's copy.
  const bool versioned = query_value(request.target(), "v").has_value();
  response.set(http::field::cache_control, versioned ? "private, max-age=31536000, immutable" : "no-store");
  response.set("Content-Security-Policy", std::string(csp->begin(), csp->end()) + "; sandbox allow-scripts");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  response.body().assign(html->begin(), html->end());
  write_whole(request, std::move(response));
}

void HttpSession::redeem(const Header& request) {
  auto token = query_value(request.target(), "token");
  auto grant = token ? server_->access.redeem_token(*token) : std::nullopt;
  if (!grant) return write_whole(request, forbidden(request));
  const auto& [label, secret] = *grant;
  Response response{http::status::see_other, request.version()};
  // The label rides on the redirect, not on a cookie: cookies are shared by every tab of the
  // browser, and the page a tab draws is that tab's own.
  auto next = safe_next(query_value(request.target(), "next"));
  if (auto hash = next.find('#'); hash != std::string::npos) next.erase(hash);
  // The route's key rides beside the label: the page keeps it, and no cookie carries it.
  response.set(http::field::location,
               next + std::string(kLabelFragment) + label + std::string(kAssetKeyFragment) + server_->access.asset_key());
  response.set(http::field::cache_control, "no-store");
  response.insert(http::field::set_cookie, std::string(kSessionCookiePrefix) + label + "=" + secret +
                                               "; Path=/; HttpOnly; SameSite=Strict");
  write_whole(request, std::move(response));
}

void HttpSession::command(const Header& request, std::string label, std::string name, Headers headers, RequestBody body) {
  CommandRequest call;
  call.name = std::move(name);
  call.headers = std::move(headers);
  call.body = std::move(body);
  call.sender = Sender{&server_->app, std::move(label)};
  const unsigned version = request.version();
  const bool keep_alive = keeps_alive(request);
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
    write_whole(request, json_error(request, http::status::not_found, "Command " + requested + " not found"));
  }
}

}  // namespace server_detail

void Server::Impl::accept() {
  acceptor.async_accept(asio::make_strand(io), [self = shared_from_this()](beast::error_code error, tcp::socket socket) {
    if (error == asio::error::operation_aborted || self->stopped) return;
    if (error) {
      // Out of descriptors, say: make room and wait a little rather than spin on the error.
      const bool out_of_descriptors = error == asio::error::no_descriptors || error.value() == ENFILE;
      // Connections queued behind the one that failed are taken one per round, so a round that
      // made room is short.
      self->backoff.expires_after(out_of_descriptors && self->evict_longest_idle() ? kAcceptAfterEviction
                                                                                   : kAcceptBackoff);
      self->backoff.async_wait([self](beast::error_code waited) {
        if (!waited && !self->stopped) self->accept();
      });
      return;
    }
    // Answers go out in parts (a header, then a file's chunks): without this, each part after the
    // first waits for the page's delayed acknowledgement of the one before, some 40 ms.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    // Refused at the cap: the socket closes as it goes.
    if (self->admit()) std::make_shared<server_detail::HttpSession>(std::move(socket), self)->run();
    self->accept();
  });
}

Server::Server(asio::io_context& io, App& app, AccessControl& access, const AssetTable& assets, EventHub& events,
               Routes routes, ServerLimits limits)
    : impl_(std::make_shared<Impl>(io, app, access, assets, events, std::move(routes), limits)) {}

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
    impl->backoff.cancel();
  });
}

}  // namespace quorex::shell
