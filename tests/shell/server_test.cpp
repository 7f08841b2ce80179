#include "shell/server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "commands/binding.h"
#include "commands/command_table.h"
#include "core/result.h"
#include "shell/access.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::shell {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string brotli(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// Echoes a raw body back as bytes, prefixed with its path header.
Result<commands::RawBytes> echo_raw(std::reference_wrapper<const CommandRequest> request) {
  const auto* bytes = std::get_if<Bytes>(&request.get().body);
  if (bytes == nullptr) return fail("Request body must be raw bytes");
  std::string path(request.get().headers.get("x-quorex-path").value_or("?"));
  Bytes out(path.begin(), path.end());
  out.push_back(':');
  out.insert(out.end(), bytes->begin(), bytes->end());
  return commands::RawBytes{std::move(out)};
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [key, content] : files_) packed_.emplace_back(key, brotli(content));
    for (const auto& [key, data] : packed_) {
      entries_.push_back(AssetEntry{key, reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    }
    assets_ = AssetTable(entries_, {});
    server_ = std::make_unique<Server>(
        app_.app().io(), app_.app(), access_, assets_, events_,
        Server::Routes{[](CommandRequest&& request) {
                         if (request.name == "echo_raw_cmd") {
                           commands::inline_cmd<echo_raw, commands::WholeRequest>(std::move(request));
                           return true;
                         }
                         return commands::invoke_handler(std::move(request));
                       },
                       [](CommandRequest&& request) { request.reply.error("plugins are not in this test"); },
                       {}},
        limits_);
    port_ = *server_->listen(0);
    grant_ = access_.register_window("main");
    host_ = "127.0.0.1:" + std::to_string(port_);
  }

  http::response<http::string_body> send(http::request<http::string_body> request) {
    asio::io_context io;
    tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    stream.connect(resolver.resolve("127.0.0.1", std::to_string(port_)));
    if (request.find(http::field::host) == request.end()) request.set(http::field::host, host_);
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  http::request<http::string_body> ipc(const std::string& name, const std::string& body) {
    http::request<http::string_body> request{http::verb::post, "/ipc/" + name, 11};
    request.set(http::field::content_type, "application/json");
    request.body() = body;
    return request;
  }

  std::string cookie() { return "quorex_s_main=" + grant_.secret; }

  // Opens the page's event socket with the main window's cookie and answers the first frame.
  // The hub attaches a connection just after the handshake's answer, so this keeps emitting
  // until one arrives.
  Result<std::string, beast::error_code> attach_event_socket(beast::websocket::stream<beast::tcp_stream>& ws) {
    tcp::resolver resolver(ws.get_executor());
    beast::get_lowest_layer(ws).connect(resolver.resolve("127.0.0.1", std::to_string(port_)));
    ws.set_option(beast::websocket::stream_base::decorator([this](beast::websocket::request_type& request) {
      request.set(http::field::cookie, cookie());
    }));
    ws.handshake(host_, "/__quorex/events");
    std::atomic_bool received{false};
    std::thread emitter([&] {
      for (int i = 0; i < 250 && !received; ++i) {
        events_.emit_to("main", "os-open", "null");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    beast::flat_buffer buffer;
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(5));
    beast::error_code error;
    ws.read(buffer, error);
    received = true;
    emitter.join();
    if (error) return fail(error);
    return beast::buffers_to_string(buffer.data());
  }

  ServerLimits limits_;
  testing::TestApp app_;
  AccessControl access_;
  EventHub events_;
  std::vector<std::pair<std::string, std::string>> files_{{"/index.html", "<html>main</html>"},
                                                          {"/settings.html", "<html>settings</html>"},
                                                          {"/_app/immutable/chunks/A.js", "export const a = 1;"}};
  std::vector<std::pair<std::string, std::string>> packed_;
  std::vector<AssetEntry> entries_;
  AssetTable assets_;
  std::unique_ptr<Server> server_;
  unsigned short port_ = 0;
  AccessControl::Grant grant_;
  std::string host_;
};

TEST_F(ServerTest, TokenIsExchangedOnceForTheCookie) {
  http::request<http::string_body> auth{http::verb::get, "/__quorex/auth?token=" + grant_.token + "&next=/settings", 11};
  auto response = send(auth);
  EXPECT_EQ(response.result(), http::status::see_other);
  EXPECT_EQ(response[http::field::location], "/settings");
  std::string cookies;
  for (const auto& field : response) {
    if (field.name() == http::field::set_cookie) cookies += std::string(field.value()) + "\n";
  }
  EXPECT_NE(cookies.find("quorex_s_main=" + grant_.secret + "; Path=/; HttpOnly; SameSite=Strict"), std::string::npos);
  EXPECT_NE(cookies.find("quorex_label=main"), std::string::npos);
  EXPECT_EQ(send(auth).result(), http::status::forbidden);
}

TEST_F(ServerTest, OpenRedirectsStayLocal) {
  auto other = access_.register_window("main");
  http::request<http::string_body> auth{http::verb::get, "/__quorex/auth?token=" + other.token + "&next=//evil.example", 11};
  EXPECT_EQ(send(auth)[http::field::location], "/");
}

TEST_F(ServerTest, AccessControlRefusesBeforeAnythingRuns) {
  struct Case {
    std::string name;
    std::optional<std::string> cookie, secret_header, host, origin;
    http::status expected;
  };
  const std::string own_origin = "http://" + host_;
  const std::vector<Case> cases{
      {"cookie", cookie(), {}, {}, {}, http::status::ok},
      {"secret header", {}, grant_.secret, {}, {}, http::status::ok},
      {"own origin", cookie(), {}, {}, own_origin, http::status::ok},
      {"no secret", {}, {}, {}, {}, http::status::forbidden},
      {"wrong secret", "quorex_s_main=00000000000000000000000000000000", {}, {}, {}, http::status::forbidden},
      {"wrong header secret", cookie(), "nope", {}, {}, http::status::forbidden},
      {"foreign host", cookie(), {}, "localhost:" + std::to_string(port_), {}, http::status::forbidden},
      {"foreign origin", cookie(), {}, {}, "http://evil.example", http::status::forbidden},
      {"null origin", cookie(), {}, {}, "null", http::status::forbidden},
      {"other port", cookie(), {}, {}, "http://127.0.0.1:1", http::status::forbidden},
  };
  for (const auto& c : cases) {
    auto request = ipc("greet", R"({"name":"x"})");
    if (c.cookie) request.set(http::field::cookie, *c.cookie);
    if (c.secret_header) request.set("X-Quorex-Secret", *c.secret_header);
    if (c.host) request.set(http::field::host, *c.host);
    if (c.origin) request.set(http::field::origin, *c.origin);
    auto response = send(request);
    EXPECT_EQ(response.result(), c.expected) << c.name;
    if (c.expected == http::status::ok) {
      EXPECT_EQ(response.body(), R"("Hello, x! You've been greeted from C++!")") << c.name;
    }
    auto page = http::request<http::string_body>{http::verb::get, "/", 11};
    if (c.cookie) page.set(http::field::cookie, *c.cookie);
    if (c.secret_header) page.set("X-Quorex-Secret", *c.secret_header);
    if (c.host) page.set(http::field::host, *c.host);
    if (c.origin) page.set(http::field::origin, *c.origin);
    EXPECT_EQ(send(page).result(), c.expected) << c.name << " (page)";
  }
}

TEST_F(ServerTest, CommandRepliesAndErrors) {
  auto with_cookie = [&](http::request<http::string_body> request) {
    request.set(http::field::cookie, cookie());
    return send(std::move(request));
  };
  auto unknown = with_cookie(ipc("greet_cmd", "{}"));
  EXPECT_EQ(unknown.result(), http::status::not_found);
  EXPECT_EQ(unknown.body(), R"("Command greet_cmd not found")");

  auto failed = with_cookie(ipc("greet", "{}"));
  EXPECT_EQ(failed.result(), http::status::bad_request);
  EXPECT_EQ(failed.body(), R"("invalid args `name` for command `greet`: command greet missing required key name")");

  auto empty = with_cookie(ipc("is_linux_cmd", ""));
  EXPECT_EQ(empty.body(), "true");

  auto bad_json = with_cookie(ipc("greet", "{\"name\":"));
  EXPECT_EQ(bad_json.result(), http::status::bad_request);
  EXPECT_EQ(bad_json.body(), R"("Invalid JSON body: EOF while parsing a value at line 1 column 8")");

  auto encoded = with_cookie(ipc("plugin%3Awindow%7Cclose", "{}"));
  EXPECT_EQ(encoded.body(), R"("plugins are not in this test")");
}

TEST_F(ServerTest, RawBodiesCarryTheirArgumentsInHeaders) {
  http::request<http::string_body> request{http::verb::post, "/ipc/echo_raw_cmd", 11};
  request.set(http::field::cookie, cookie());
  request.set(http::field::content_type, "application/octet-stream");
  request.set("X-Quorex-Path", "%2Ftmp%2Fa%20b");
  request.body() = std::string("\0\x01\xff", 3);
  auto response = send(request);
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_EQ(response[http::field::content_type], "application/octet-stream");
  EXPECT_EQ(response.body(), std::string("%2Ftmp%2Fa%20b:\0\x01\xff", 18));

  auto json_body = ipc("echo_raw_cmd", "{}");
  json_body.set(http::field::cookie, cookie());
  EXPECT_EQ(send(json_body).body(), R"("Request body must be raw bytes")");
}

TEST_F(ServerTest, PagesFollowTheFallbackChain) {
  struct Case {
    std::string target, body;
  };
  for (const Case& c : {Case{"/", "<html>main</html>"}, Case{"/settings", "<html>settings</html>"},
                        Case{"/settings/", "<html>settings</html>"},
                        Case{"/settings?category=general", "<html>settings</html>"},
                        Case{"/explorer/deep/route", "<html>main</html>"},
                        Case{"/_app/immutable/chunks/A.js", "export const a = 1;"}}) {
    http::request<http::string_body> request{http::verb::get, c.target, 11};
    request.set(http::field::cookie, cookie());
    auto response = send(request);
    EXPECT_EQ(response.result(), http::status::ok) << c.target;
    EXPECT_EQ(response.body(), c.body) << c.target;
  }
  http::request<http::string_body> compressed{http::verb::get, "/_app/immutable/chunks/A.js", 11};
  compressed.set(http::field::cookie, cookie());
  compressed.set(http::field::accept_encoding, "gzip, br");
  auto response = send(compressed);
  EXPECT_EQ(response[http::field::content_encoding], "br");
  EXPECT_EQ(response[http::field::content_type], "text/javascript; charset=utf-8");
  EXPECT_EQ(response.body(), packed_[2].second);
}

TEST_F(ServerTest, LocalFilesAreServedWholeOrByRange) {
  testing::TempDir dir;
  const auto file = dir.path() / "a b.txt";
  std::ofstream(file) << "0123456789";
  const std::string target = "/__quorex/asset" + (dir.path() / "a%20b.txt").string();
  auto get = [&](std::optional<std::string> range, bool with_cookie = true) {
    http::request<http::string_body> request{http::verb::get, target, 11};
    if (with_cookie) request.set(http::field::cookie, cookie());
    if (range) request.set(http::field::range, *range);
    return send(request);
  };
  auto whole = get(std::nullopt);
  EXPECT_EQ(whole.result(), http::status::ok);
  EXPECT_EQ(whole.body(), "0123456789");
  EXPECT_EQ(whole[http::field::content_type], "text/plain; charset=utf-8");
  struct Case {
    std::string range, body, content_range;
  };
  for (const Case& c : {Case{"bytes=2-4", "234", "bytes 2-4/10"}, Case{"bytes=7-", "789", "bytes 7-9/10"},
                        Case{"bytes=-2", "89", "bytes 8-9/10"}}) {
    auto part = get(c.range);
    EXPECT_EQ(part.result(), http::status::partial_content) << c.range;
    EXPECT_EQ(part.body(), c.body) << c.range;
    EXPECT_EQ(part[http::field::content_range], c.content_range) << c.range;
  }
  EXPECT_EQ(get(std::string("bytes=20-")).result(), http::status::range_not_satisfiable);
  EXPECT_EQ(get(std::nullopt, false).result(), http::status::forbidden);
  http::request<http::string_body> missing{http::verb::get, "/__quorex/asset/nowhere/x", 11};
  missing.set(http::field::cookie, cookie());
  EXPECT_EQ(send(missing).result(), http::status::not_found);
}

TEST_F(ServerTest, EventsReachThePageSocket) {
  asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws(io);
  auto frame = attach_event_socket(ws);
  ASSERT_TRUE(frame) << frame.error().message();
  EXPECT_EQ(*frame, R"({"event":"os-open","payload":null})");
}

TEST_F(ServerTest, ClosingThePageSocketTellsTheChannelClosedListeners) {
  std::promise<std::string> closed;
  events_.on_window_channel_closed([&closed](const std::string& label) { closed.set_value(label); });
  asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws(io);
  // Wait until the hub holds the connection, then close it from the page's side.
  auto frame = attach_event_socket(ws);
  ASSERT_TRUE(frame) << frame.error().message();
  beast::error_code error;
  ws.close(beast::websocket::close_code::going_away, error);
  auto label = closed.get_future();
  ASSERT_EQ(label.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(label.get(), "main");
}

TEST_F(ServerTest, EventSocketNeedsTheSecret) {
  asio::io_context io;
  tcp::resolver resolver(io);
  beast::websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect(resolver.resolve("127.0.0.1", std::to_string(port_)));
  beast::error_code error;
  ws.handshake(host_, "/__quorex/events", error);
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace quorex::shell
