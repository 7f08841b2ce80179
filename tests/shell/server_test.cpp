#include "shell/server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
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

// The buffer starts at the encoder's upper bound for this input. The size variable goes in as the
// capacity and comes back as the compressed length, to which the string is then cut.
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
  // The body holds either raw bytes or something else, such as parsed JSON. A null pointer here
  // means the caller did not send a raw body, which becomes an ordinary command error.
  const auto* bytes = std::get_if<Bytes>(&request.get().body);
  if (bytes == nullptr) return fail("Request body must be raw bytes");
  // The header value is used as received, so percent escapes stay in the echoed prefix and a test
  // can see that nothing decoded them on the way.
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
    // A separate loop, run once the packed list is complete. The entries keep raw pointers into
    // these strings, and a list still growing could move its strings and leave such pointers
    // dangling.
    for (const auto& [key, data] : packed_) {
      entries_.push_back(AssetEntry{key, reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    }
    assets_ = AssetTable(entries_, {});
    server_ = std::make_unique<Server>(
        app_.app().io(), app_.app(), access_, assets_, events_,
        Server::Routes{[](CommandRequest&& request) {
                         // This name is served by the echo command above; other names go to the
                         // real command table, so the tests exercise genuine commands such as
                         // greet.
                         if (request.name == "echo_raw_cmd") {
                           commands::inline_cmd<echo_raw, commands::WholeRequest>(std::move(request));
                           return true;
                         }
                         return commands::invoke_handler(std::move(request));
                       },
                       [](CommandRequest&& request) { request.reply.error("plugins are not in this test"); },
                       {},
                       {},
                       // The guard's stand-in: it records for whom it opens, and opens the path.
                       [this](const std::string& path, const std::string& plugin) -> Result<platform::UniqueFd> {
                         // The guard is called while the server handles a request, on a thread
                         // other than the test's, so the record is locked on both sides.
                         std::scoped_lock lock(guarded_mutex_);
                         guarded_.push_back(plugin + " " + path);
                         platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                         if (!fd) return fail("Failed to open " + path);
                         return fd;
                       }},
        limits_);
    // Port 0 lets the system pick a free port, which keeps parallel test runs apart. The Host
    // value and the addresses in the tests are built from the port returned here.
    port_ = *server_->listen(0);
    grant_ = access_.register_window("main");
    host_ = "127.0.0.1:" + std::to_string(port_);
  }

  // Blocking and self-contained: it connects, sends one request, reads one answer and drops the
  // connection. State that survives between two calls therefore lives in the server, not in the
  // connection.
  http::response<http::string_body> send(http::request<http::string_body> request) {
    asio::io_context io;
    tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    stream.connect(resolver.resolve("127.0.0.1", std::to_string(port_)));
    // Filled in only when absent, so that a test can send a foreign Host on purpose.
    if (request.find(http::field::host) == request.end()) request.set(http::field::host, host_);
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // The parser's default limit for a response is 8 MiB, which the test that fetches a 64 MiB
    // file whole would exceed.
    parser.body_limit(boost::none);
    http::read(stream, buffer, parser);
    return parser.release();
  }

  // A connection of our own, for requests written by hand and answers read with a deadline.
  std::unique_ptr<beast::tcp_stream> open_connection() {
    // The stream belongs to the shared client loop, which runs only inside run_client. Between
    // those calls nothing is read from it, which the tests with idle or unresponsive clients
    // depend on.
    auto stream = std::make_unique<beast::tcp_stream>(client_io_);
    stream->connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port_));
    return stream;
  }

  // Runs one asynchronous operation on the client's loop and answers its error (a timeout,
  // the server closing).
  template <class Start>
  beast::error_code run_client(Start start) {
    // The handler writes into this local by reference. That holds because run returns only when
    // the operation has completed and its handler has been called.
    beast::error_code result;
    start([&result](beast::error_code error, std::size_t) { result = error; });
    // A loop that ran out of work stays stopped, and run would return at once without doing the
    // operation; restart clears that state for the next call.
    client_io_.restart();
    client_io_.run();
    return result;
  }

  // Deadlines of a tcp_stream act on asynchronous operations, hence the detour through run_client.
  // The read buffer is local, so bytes received beyond this answer are lost: use it where one
  // answer is outstanding, not for pipelined requests.
  Result<http::response<http::string_body>, beast::error_code> read_answer(
      beast::tcp_stream& stream, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    stream.expires_after(limit);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    auto error = run_client([&](auto done) { http::async_read(stream, buffer, response, done); });
    if (error) return fail(error);
    return response;
  }

  // What waiting for one byte from the server ends with: eof when it closed the connection.
  beast::error_code read_byte(beast::tcp_stream& stream, std::chrono::milliseconds limit) {
    // Sets a fresh deadline, replacing one left over from an earlier read on the same stream. If a
    // byte does arrive, the result is success, which fails both an expected end of file and an
    // expected timeout.
    stream.expires_after(limit);
    char byte;
    return run_client([&](auto done) { stream.async_read_some(asio::buffer(&byte, 1), done); });
  }

  // The stated length of 12 is that of the body {"name":"x"}; change one and the other must
  // follow, or the server waits for missing bytes or takes the surplus for another request.
  std::string greet_text() {
    return "POST /ipc/greet HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: " + cookie() +
           "\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n{\"name\":\"x\"}";
  }

  // A call on a fresh connection is still answered.
  void expect_greeting_answered() {
    auto stream = open_connection();
    asio::write(*stream, asio::buffer(greet_text()));
    auto answer = read_answer(*stream);
    // A failed assertion leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body(), R"("Hello, x! You've been greeted from C++!")");
  }

  // Carries no credentials: the caller adds the cookie or the secret header, or leaves them out to
  // be refused. The 11 stands for HTTP/1.1.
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
    // The cookie has to travel on the upgrade request itself, so the decorator must be in place
    // before the handshake.
    ws.set_option(beast::websocket::stream_base::decorator([this](beast::websocket::request_type& request) {
      request.set(http::field::cookie, cookie());
    }));
    ws.handshake(host_, "/__quorex/events");
    // Shared by the two threads, hence atomic. The emitter gives up after 250 rounds of 20 ms,
    // about five seconds.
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
    // The overload that reports an error instead of throwing matters here: an exception passing
    // the still running emitter thread would end the whole program.
    ws.read(buffer, error);
    // Set before the join, so that the emitter stops at its next round. Several events may have
    // been sent by then; the first is returned and the others stay unread on the socket.
    received = true;
    emitter.join();
    if (error) return fail(error);
    return beast::buffers_to_string(buffer.data());
  }

  // Read when SetUp builds the server, so a derived fixture has to change it in its constructor.
  ServerLimits limits_;
  asio::io_context client_io_;
  testing::TestApp app_;
  AccessControl access_;
  EventHub events_;
  std::vector<std::pair<std::string, std::string>> files_{{"/index.html", "<html>main</html>"},
                                                          {"/settings.html", "<html>settings</html>"},
                                                          {"/_app/immutable/chunks/A.js", "export const a = 1;"}};
  // Owns the compressed bytes the asset entries point to, so it must stay unchanged while the
  // server runs.
  std::vector<std::pair<std::string, std::string>> packed_;
  std::vector<AssetEntry> entries_;
  AssetTable assets_;
  std::unique_ptr<Server> server_;
  // The window's own address of a local file.
  std::string own(const std::string& path) const { return "/__quorex/asset/" + access_.asset_key() + path; }

  std::mutex guarded_mutex_;
  std::vector<std::string> guarded_;
  unsigned short port_ = 0;
  AccessControl::Grant grant_;
  std::string host_;
};

TEST_F(ServerTest, TokenIsExchangedOnceForTheCookie) {
  // The token goes in the query, as when a window first opens its address, and next names the page
  // to land on afterwards.
  http::request<http::string_body> auth{http::verb::get, "/__quorex/auth?token=" + grant_.token + "&next=/settings", 11};
  auto response = send(auth);
  EXPECT_EQ(response.result(), http::status::see_other);
  EXPECT_EQ(response[http::field::location], "/settings#quorex-label=main&quorex-assets=" + access_.asset_key());
  std::string cookies;
  // An answer may carry several Set-Cookie fields, and looking one up by name yields just the
  // first, so they are gathered into one text.
  for (const auto& field : response) {
    if (field.name() == http::field::set_cookie) cookies += std::string(field.value()) + "\n";
  }
  EXPECT_NE(cookies.find("quorex_s_main=" + grant_.secret + "; Path=/; HttpOnly; SameSite=Strict"), std::string::npos);
  // The label belongs to the tab (the redirect's fragment), never to a cookie every tab shares.
  EXPECT_EQ(cookies.find("quorex_label"), std::string::npos);
  // The same request again: the token was used up by the first exchange.
  EXPECT_EQ(send(auth).result(), http::status::forbidden);
}

TEST_F(ServerTest, OpenRedirectsStayLocal) {
  auto other = access_.register_window("main");
  // A target starting with two slashes also starts with one, yet a browser reads it as another
  // host. The server is expected to drop it and redirect to the root page.
  http::request<http::string_body> auth{http::verb::get, "/__quorex/auth?token=" + other.token + "&next=//evil.example", 11};
  EXPECT_EQ(send(auth)[http::field::location], "/#quorex-label=main&quorex-assets=" + access_.asset_key());
}

TEST_F(ServerTest, AccessControlRefusesBeforeAnythingRuns) {
  struct Case {
    std::string name;
    // An empty optional means the header is not set by the case; for Host, the send helper then
    // fills in the real one.
    std::optional<std::string> cookie, secret_header, host, origin;
    http::status expected;
  };
  const std::string own_origin = "http://" + host_;
  // The cases pin down how the checks combine. A wrong secret header is refused although the
  // cookie is right, so the cookie does not make up for it. The name localhost is refused even
  // with the right port, since Host must match the numeric address. An Origin has to match in host
  // and port, and the literal "null", which browsers send for opaque origins, counts as foreign.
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
    // The same credentials on a page request, since pages are held to the same rules as commands.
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
  // The command is registered as greet; the lookup takes names exactly, and the answer is a JSON
  // string like other command errors.
  auto unknown = with_cookie(ipc("greet_cmd", "{}"));
  EXPECT_EQ(unknown.result(), http::status::not_found);
  EXPECT_EQ(unknown.body(), R"("Command greet_cmd not found")");

  auto failed = with_cookie(ipc("greet", "{}"));
  EXPECT_EQ(failed.result(), http::status::bad_request);
  EXPECT_EQ(failed.body(), R"("invalid args `name` for command `greet`: command greet missing required key name")");

  // An empty body is accepted for a command that takes no arguments.
  auto empty = with_cookie(ipc("is_linux_cmd", ""));
  EXPECT_EQ(empty.body(), "true");

  // The text {"name": is eight characters long, so the parser reports the end of input at column
  // 8.
  auto bad_json = with_cookie(ipc("greet", "{\"name\":"));
  EXPECT_EQ(bad_json.result(), http::status::bad_request);
  EXPECT_EQ(bad_json.body(), R"("Invalid JSON body: EOF while parsing a value at line 1 column 8")");

  // The escapes decode to a colon and a vertical bar, giving plugin:window|close. The answer comes
  // from the fixture's plug-in route, which shows that the name was decoded before the route was
  // chosen.
  auto encoded = with_cookie(ipc("plugin%3Awindow%7Cclose", "{}"));
  EXPECT_EQ(encoded.body(), R"("plugins are not in this test")");
}

// A key repeated anywhere in a body refuses the call as the argument it lies in, whatever the
// command, before any argument or state is read (none of these commands has its state here).
TEST_F(ServerTest, ARepeatedKeyRefusesTheCallBeforeAnyArgument) {
  struct Case {
    const char* command;
    const char* body;
    const char* answer;
  };
  // The error names the top-level argument and the repeated key: an id repeated inside
  // commit.upsert is reported under commit. A body that is an array has no arguments, so it is
  // refused as invalid JSON with a position instead. Column 11 is the closing quote of the second
  // "a", counting the opening bracket as column 1.
  const Case cases[] = {
      {"greet", R"({"name":"a","name":"b"})", R"("invalid args `name` for command `greet`: duplicate field `name`")"},
      {"update_workspace_page_config_cmd", R"({"workspaceId":"w","page":{"fullWidth":true,"fullWidth":false}})",
       R"("invalid args `page` for command `update_workspace_page_config_cmd`: duplicate field `fullWidth`")"},
      {"commit_layout_cmd", R"({"commit":{"upsert":{"id":"x","name":"n","id":"y"}}})",
       R"("invalid args `commit` for command `commit_layout_cmd`: duplicate field `id`")"},
      {"save_workspace_view_cmd", R"({"view":{"filter":{"children":[{"conditions":[{"v":1,"v":2}]}]}},"workspaceId":7})",
       R"("invalid args `view` for command `save_workspace_view_cmd`: duplicate field `v`")"},
      {"greet", R"([{"a":1,"a":2}])", R"("Invalid JSON body: duplicate field `a` at line 1 column 11")"},
      // Not repeated: the same key in sibling objects, and a repeat inside a string.
      {"greet", R"({"name":"x","o":{"k":1},"p":{"k":2}})", R"("Hello, x! You've been greeted from C++!")"},
      {"greet", R"({"name":"{\"a\":1,\"a\":2}"})", R"("Hello, {\"a\":1,\"a\":2}! You've been greeted from C++!")"},
  };
  for (const auto& c : cases) {
    auto request = ipc(c.command, c.body);
    request.set(http::field::cookie, cookie());
    EXPECT_EQ(send(std::move(request)).body(), c.answer) << c.command << " " << c.body;
  }
}

TEST_F(ServerTest, RawBodiesCarryTheirArgumentsInHeaders) {
  http::request<http::string_body> request{http::verb::post, "/ipc/echo_raw_cmd", 11};
  request.set(http::field::cookie, cookie());
  request.set(http::field::content_type, "application/octet-stream");
  request.set("X-Quorex-Path", "%2Ftmp%2Fa%20b");
  // The length is given because the first byte is zero, which would otherwise end the string at
  // once.
  request.body() = std::string("\0\x01\xff", 3);
  auto response = send(request);
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_EQ(response[http::field::content_type], "application/octet-stream");
  // The path prefix with its escapes is 14 characters, the colon makes 15 and the three body bytes
  // 18.
  EXPECT_EQ(response.body(), std::string("%2Ftmp%2Fa%20b:\0\x01\xff", 18));

  // The server passes a JSON body on to this command, and the refusal comes from the command
  // itself.
  auto json_body = ipc("echo_raw_cmd", "{}");
  json_body.set(http::field::cookie, cookie());
  EXPECT_EQ(send(json_body).body(), R"("Request body must be raw bytes")");
}

TEST_F(ServerTest, RefusedRequestsAreAnsweredBeforeAnyBodyByte) {
  struct Case {
    std::string name, headers;
  };
  // Announces 3 GiB, none of which is sent. A server that waited for the body before checking
  // access would leave the read to run into its deadline.
  const std::string huge = "Content-Length: 3221225472\r\n";
  for (const Case& c : {Case{"foreign host", "Host: localhost:1\r\nCookie: " + cookie() + "\r\n"},
                        Case{"no secret", "Host: " + host_ + "\r\n"},
                        Case{"foreign origin", "Host: " + host_ + "\r\nOrigin: http://evil.example\r\nCookie: " +
                                                   cookie() + "\r\n"}}) {
    auto stream = open_connection();
    asio::write(*stream, asio::buffer("POST /ipc/greet HTTP/1.1\r\n" + c.headers + huge +
                                      "Content-Type: application/json\r\n\r\n"));
    auto answer = read_answer(*stream);
    ASSERT_TRUE(answer) << c.name << ": " << answer.error().message();
    EXPECT_EQ(answer->result(), http::status::forbidden) << c.name;
    // With the announced body still outstanding, the next bytes on this connection could not be
    // told from it, so the connection must end with the refusal.
    EXPECT_FALSE(answer->keep_alive()) << c.name;
  }
  expect_greeting_answered();
}

TEST_F(ServerTest, BodiesPastTheJsonLimitAreRefusedWith413) {
  // One byte more than allowed, the smallest length that has to be refused.
  const std::string limit = std::to_string(limits_.json_body_limit + 1);
  // Announced by its length, the body is never read; sent in chunks, reading stops at the limit.
  auto announced = open_connection();
  asio::write(*announced, asio::buffer("POST /ipc/greet HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: " + cookie() +
                                       "\r\nContent-Type: application/json\r\nContent-Length: " + limit + "\r\n\r\n"));
  auto refused = read_answer(*announced);
  ASSERT_TRUE(refused) << refused.error().message();
  EXPECT_EQ(refused->result(), http::status::payload_too_large);
  EXPECT_EQ(refused->body(), R"("Request body exceeds the 16 MiB limit of this call")");

  auto chunked = open_connection();
  // The chunks are written from a second thread, because the server stops reading partway and a
  // blocking write on the test's own thread could hang before the answer is read. Errors are
  // collected rather than thrown, as a reset by the server is an expected end here.
  std::thread sender([&] {
    beast::error_code error;
    asio::write(*chunked, asio::buffer("POST /ipc/greet HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: " + cookie() +
                                       "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"),
                error);
    // The chunk size is hexadecimal: 100000 is 1,048,576 bytes, equal to 1 << 20. Twenty pieces
    // make 20 MiB, past the 16 MiB limit, and no closing chunk follows, so the refusal cannot
    // depend on reaching the end of the body.
    const std::string piece = "100000\r\n" + std::string(1 << 20, ' ') + "\r\n";
    for (int i = 0; i < 20 && !error; ++i) asio::write(*chunked, asio::buffer(piece), error);
  });
  auto stopped = read_answer(*chunked, std::chrono::seconds(10));
  // Joined before the assertion, which may return from the test: destroying a thread that is still
  // joinable would terminate the program.
  sender.join();
  ASSERT_TRUE(stopped) << stopped.error().message();
  EXPECT_EQ(stopped->result(), http::status::payload_too_large);
  expect_greeting_answered();
}

TEST_F(ServerTest, IdleConnectionsMakeRoomForANewCall) {
  // More idle connections than the cap: the longest idle are closed to let new ones in.
  std::vector<std::unique_ptr<beast::tcp_stream>> idle;
  for (int i = 0; i < 300; ++i) idle.push_back(open_connection());
  expect_greeting_answered();
  // The 300 idle connections and the one for the greeting, less the cap: a cap of 200, for
  // example, would mean 101 closed. The arithmetic is unsigned, so the cap must stay below 301 for
  // this test to make sense.
  const std::size_t evicted = 300 + 1 - limits_.max_connections;
  for (std::size_t i = 0; i < evicted; ++i) {
    // Connections are checked in the order they were opened, so this also proves that the oldest
    // go first.
    ASSERT_EQ(read_byte(*idle[i], std::chrono::seconds(2)), asio::error::eof) << "idle connection " << i;
  }
  // The newest idle connection has to survive: a timeout means that the server neither closed it
  // nor sent anything.
  EXPECT_EQ(read_byte(*idle.back(), std::chrono::milliseconds(200)), beast::error::timeout);
}

TEST_F(ServerTest, RunningOutOfDescriptorsClosesAnIdleConnectionInsteadOfSpinning) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers open descriptors of their own to check memory, and this test leaves none";
#endif
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The idle connections come from another process, as a browser's do: were their client ends
  // in this one, they could take every descriptor before the server accepts any, and the
  // server would have nothing of its own to close.
  int ready[2], hold[2];
  // Two pipes keep the processes in step: the child writes to ready once its connections stand,
  // then waits on hold until the parent closes its end.
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  // The client's loop takes the descriptors of its reactor on its first socket.
  tcp::socket(client_io_).open(tcp::v4());
  // The highest number in use, found before the limit is lowered. The listing's own descriptor is
  // counted too, and its number becomes a gap for the fillers once the loop is over.
  int highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  // Every free descriptor number taken but 40, and one more held back.
  rlimit tight = saved;
  // The limit is one above the highest number allowed, so no number past the current highest can
  // be handed out and the loop below fills just the gaps.
  tight.rlim_cur = static_cast<rlim_t>(highest + 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  struct Restore {
    rlimit limit;
    std::vector<int> fillers;
    // Runs on every way out of the test, failed assertions included; otherwise the later tests in
    // this process would start with the lowered limit.
    ~Restore() {
      for (int fd : fillers) ::close(fd);
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
  } restore{saved, {}};
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) restore.fillers.push_back(fd);
  // Allows the numbers from highest + 1 to highest + 41. The spare takes one of these 41, which
  // leaves 40.
  tight.rlim_cur = static_cast<rlim_t>(highest + 42);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Sixty idle connections, more than the server has descriptors for.
  sockaddr_in address{};
  // Prepared before the fork. The process has several threads, so the child keeps to plain system
  // calls and simple arithmetic: a lock held by another thread at the fork would stay locked in
  // the child.
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child drops what it inherited above the standard streams except its two pipe ends. This
    // includes the write end of hold: if the child kept it, the read below would not see end of
    // file when the parent closes its own. The original limit is then restored so that sixty
    // sockets fit.
    const int keep_low = std::min(ready[1], hold[0]), keep_high = std::max(ready[1], hold[0]);
    ::close_range(3, keep_low - 1, 0);
    ::close_range(keep_low + 1, keep_high - 1, 0);
    ::close_range(keep_high + 1, ~0U, 0);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (int i = 0; i < 60; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      // A failed connection ends the loop but not the child, which still reports ready, so the
      // parent is not left waiting.
      if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) break;
    }
    char byte = 'r';
    // The read blocks until the parent closes hold, which keeps the connections open for the
    // length of the test.
    if (::write(ready[1], &byte, 1) == 1) (void)!::read(hold[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  struct Child {
    pid_t pid;
    int ready, hold;
    // The order matters: closing hold first lets the child finish, so the wait after it can
    // return. The wait also reaps the child.
    ~Child() {
      ::close(hold);
      ::close(ready);
      ::waitpid(pid, nullptr, 0);
    }
  } connections{child, ready[0], hold[1]};
  char byte = 0;
  // If the child died without reporting, this read returns 0 rather than blocking, because the
  // parent has closed its copy of the write end.
  ASSERT_EQ(::read(connections.ready, &byte, 1), 1);
  // A moment for the server to accept all it can: it runs out of descriptors, closes idle
  // connections to take the rest, and ends with one free once none is waiting.
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
       std::chrono::steady_clock::now() < end;) {
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // No descriptor is left, so the server has reached the shortage the test is about and waiting
    // longer is pointless.
    if (probe < 0) break;
    ::close(probe);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(spare);
  // The server frees descriptors by closing idle connections; a spinning accept takes every
  // one that comes free and the call never gets a socket.
  std::unique_ptr<beast::tcp_stream> stream;
  // The client's socket needs a descriptor from the same exhausted table, so opening it may throw
  // at first. A hundred tries 50 ms apart give the server about five seconds to free one.
  for (int i = 0; i < 100 && !stream; ++i) {
    try {
      stream = open_connection();
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_TRUE(stream) << "no descriptor ever came free";
  asio::write(*stream, asio::buffer(greet_text()));
  auto answer = read_answer(*stream, std::chrono::seconds(10));
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->body(), R"("Hello, x! You've been greeted from C++!")");
}

TEST_F(ServerTest, PagesFollowTheFallbackChain) {
  struct Case {
    std::string target, body;
  };
  // A path is tried as a page of that name, with a trailing slash or a query ignored, so /settings
  // yields settings.html. An unknown route gets the main page, leaving the routing to the script
  // there. These requests name no accepted encoding, so the stored Brotli data has to come back
  // decompressed.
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
    // Pages, and the scripts workers run, load only from the server itself, data: and blob:.
    const std::string policy(response["Content-Security-Policy"]);
    EXPECT_EQ(policy, page_load_policy(host_)) << c.target;
    // Checked one by one on top of the comparison above, so that dropping a source from the policy
    // builder itself is noticed as well.
    for (const char* directive : {"default-src", "img-src", "media-src", "font-src", "style-src", "worker-src",
                                  "frame-src"}) {
      EXPECT_NE(policy.find(std::string(directive) + " 'self' http://" + host_ + " ws://" + host_ + " data: blob:"),
                std::string::npos)
          << c.target << " " << directive;
    }
  }
  http::request<http::string_body> compressed{http::verb::get, "/_app/immutable/chunks/A.js", 11};
  compressed.set(http::field::cookie, cookie());
  compressed.set(http::field::accept_encoding, "gzip, br");
  auto response = send(compressed);
  EXPECT_EQ(response[http::field::content_encoding], "br");
  EXPECT_EQ(response[http::field::content_type], "text/javascript; charset=utf-8");
  // A client that accepts Brotli gets the stored bytes unchanged; index 2 is the script, third in
  // the fixture's file list.
  EXPECT_EQ(response.body(), packed_[2].second);
}

TEST_F(ServerTest, LocalFilesAreServedWholeOrByRange) {
  testing::TempDir dir;
  const auto file = dir.path() / "a b.txt";
  std::ofstream(file) << "0123456789";
  // The file name has a space, so the address carries it as %20 and the server must decode the
  // path before opening it.
  const std::string target = own((dir.path() / "a%20b.txt").string());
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
  // Both ends of a range are inclusive: 2-4 of the ten digits is 234. An open end runs to the last
  // byte, and a bare -2 asks for the last two, which are bytes 8 and 9.
  for (const Case& c : {Case{"bytes=2-4", "234", "bytes 2-4/10"}, Case{"bytes=7-", "789", "bytes 7-9/10"},
                        Case{"bytes=-2", "89", "bytes 8-9/10"}}) {
    auto part = get(c.range);
    EXPECT_EQ(part.result(), http::status::partial_content) << c.range;
    EXPECT_EQ(part.body(), c.body) << c.range;
    EXPECT_EQ(part[http::field::content_range], c.content_range) << c.range;
  }
  // Starts beyond the ten bytes, so there is nothing to send.
  EXPECT_EQ(get(std::string("bytes=20-")).result(), http::status::range_not_satisfiable);
  // The address holds the right key, but the key does not replace the window's cookie.
  EXPECT_EQ(get(std::nullopt, false).result(), http::status::forbidden);
  http::request<http::string_body> missing{http::verb::get, own("/nowhere/x"), 11};
  missing.set(http::field::cookie, cookie());
  EXPECT_EQ(send(missing).result(), http::status::not_found);
}

// What an address reaches is decided by whose it is: the window's own carry the run's key, a
// plug-in's its id with the grant made for that id. Leaving the key or the id out, or naming
// another plug-in, reaches nothing.
TEST_F(ServerTest, LocalFileAddressesReachWhatTheirCallerMay) {
  testing::TempDir dir;
  const auto file = (dir.path() / "a.txt").string();
  std::ofstream(file) << "0123456789";
  const std::string bare = "/__quorex/asset" + file;
  // Takes the id and the owner of the grant separately, so that a case can pair one plug-in's id
  // with a grant made for another.
  const auto for_plugin = [&](const std::string& id, const std::string& grant_of) {
    return bare + "?plugin=" + id + "&grant=" + access_.plugin_asset_grant(grant_of);
  };
  struct Case {
    std::string target;
    http::status status;
    std::string guarded;  // for whom the guard opened it, if it was asked
  };
  // As long as the real key, so the refusal rests on the content and not on a wrong length.
  const std::string other_key(access_.asset_key().size(), '0');
  for (const Case& c : {
           // The window's own address is served without asking the guard, hence the empty record;
           // the plug-in's address must go through it under that plug-in's id.
           Case{own(file), http::status::ok, ""},
           Case{bare, http::status::forbidden, ""},
           Case{"/__quorex/asset/" + other_key + file, http::status::forbidden, ""},
           Case{"/__quorex/asset/" + access_.asset_key(), http::status::forbidden, ""},
           Case{bare + "?plugin=acme.tool", http::status::forbidden, ""},
           Case{bare + "?plugin=acme.tool&grant=", http::status::forbidden, ""},
           Case{for_plugin("acme.tool", "acme.reader"), http::status::forbidden, ""},
           Case{for_plugin("acme.tool", "acme.tool"), http::status::ok, "acme.tool " + file},
           // The key is the window's: beside a plug-in's id it grants nothing.
           Case{own(file) + "?plugin=acme.tool", http::status::forbidden, ""},
       }) {
    {
      // The inner block releases the mutex before the request goes out. Held any longer, it would
      // block the guard, which takes the same mutex, and the request would not be answered.
      std::scoped_lock lock(guarded_mutex_);
      guarded_.clear();
    }
    http::request<http::string_body> request{http::verb::get, c.target, 11};
    request.set(http::field::cookie, cookie());
    auto response = send(request);
    EXPECT_EQ(response.result(), c.status) << c.target << ": " << response.body();
    if (c.status == http::status::ok) {
      EXPECT_EQ(response.body(), "0123456789") << c.target;
    }
    std::scoped_lock lock(guarded_mutex_);
    // For refused addresses the record must be empty: the refusal has to come before the guard is
    // asked, not from it.
    EXPECT_EQ(guarded_, c.guarded.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.guarded}) << c.target;
  }
}

// An answer to HEAD states its length and leaves its body out, refusals and missing files too:
// the next answer on the connection is read as sent.
TEST_F(ServerTest, AnswersToHeadLeaveTheBodyOutAndTheConnectionGoesOn) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "0123456789";
  struct Case {
    std::string target;
    bool with_cookie;
    http::status status;
  };
  for (const Case& c : {Case{"/", true, http::status::ok},
                        Case{own((dir.path() / "a.txt").string()), true, http::status::ok},
                        Case{own("/nowhere/x"), true, http::status::not_found},
                        Case{own("/nowhere/x"), false, http::status::forbidden},
                        Case{"/__quorex/asset" + (dir.path() / "a.txt").string(), true, http::status::forbidden},
                        Case{"/", false, http::status::forbidden}}) {
    auto stream = open_connection();
    const std::string head = "HEAD " + c.target + " HTTP/1.1\r\nHost: " + host_ + "\r\n" +
                             (c.with_cookie ? "Cookie: " + cookie() + "\r\n" : "") + "\r\n";
    const std::string get = "GET / HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: " + cookie() + "\r\n\r\n";
    // HEAD and GET go out in one write. Stray body bytes after the first answer would be read as
    // the start of the second and break its parsing.
    asio::write(*stream, asio::buffer(head + get));
    stream->expires_after(std::chrono::seconds(5));
    // Shared by both reads, as the first may already take in part of the second answer.
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> head_answer;
    // Tells the parser that no body follows, in spite of the stated length; it would otherwise
    // wait for one and swallow the next answer.
    head_answer.skip(true);
    auto error = run_client([&](auto done) { http::async_read(*stream, buffer, head_answer, done); });
    ASSERT_FALSE(error) << c.target << ": " << error.message();
    EXPECT_EQ(head_answer.get().result(), c.status) << c.target;
    EXPECT_NE(head_answer.get()[http::field::content_length], "0") << c.target;
    http::response<http::string_body> next;
    error = run_client([&](auto done) { http::async_read(*stream, buffer, next, done); });
    ASSERT_FALSE(error) << c.target << ": " << error.message();
    EXPECT_EQ(next.result(), http::status::ok) << c.target;
    EXPECT_EQ(next.body(), "<html>main</html>") << c.target;
  }
}

TEST_F(ServerTest, LocalFilesAreNeverActiveContent) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "page.html") << "<script>fetch('/ipc/greet')</script>";
  const std::string page = own((dir.path() / "page.html").string());
  // Covers the whole file, a partial answer, a range past the end, a missing file and an address
  // without the key, so the headers are checked on error answers as well as on content.
  for (const auto& [target, range] : std::vector<std::pair<std::string, std::string>>{
           {page, ""}, {page, "bytes=0-3"}, {page, "bytes=900-"}, {own("/nowhere/x.html"), ""}, {"/__quorex/asset/nowhere/x.html", ""}}) {
    http::request<http::string_body> request{http::verb::get, target, 11};
    request.set(http::field::cookie, cookie());
    if (!range.empty()) request.set(http::field::range, range);
    auto response = send(request);
    const std::string policy(response["Content-Security-Policy"]);
    // A sandbox directive without allowances puts the document in an opaque origin and keeps its
    // scripts from running, so an opened HTML file cannot call commands as the window.
    EXPECT_TRUE(policy.starts_with("sandbox;")) << target << " " << range << " " << policy;
    EXPECT_NE(policy.find("default-src 'self' data: blob:"), std::string::npos) << target << " " << range;
    EXPECT_EQ(response["X-Content-Type-Options"], "nosniff") << target << " " << range;
  }
  http::request<http::string_body> whole{http::verb::get, page, 11};
  whole.set(http::field::cookie, cookie());
  // The file itself is sent unaltered; the restriction lies in the headers alone.
  EXPECT_EQ(send(whole).body(), "<script>fetch('/ipc/greet')</script>");
}

TEST_F(ServerTest, FifosUnderTheLocalFileRouteAreRefusedWhileOtherRequestsRun) {
  testing::TempDir dir;
  const auto fifo = dir.path() / "pipe";
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // so here. A server that opened it that way would lose a thread to each request.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // More FIFO requests than the server has io threads, all at once.
  std::vector<std::unique_ptr<beast::tcp_stream>> streams;
  for (int i = 0; i < 6; ++i) {
    streams.push_back(open_connection());
    asio::write(*streams.back(), asio::buffer("GET " + own(fifo.string()) + " HTTP/1.1\r\nHost: " + host_ +
                                              "\r\nCookie: " + cookie() + "\r\n\r\n"));
  }
  // Asked while the FIFO answers are still unread, to show that the server goes on serving others.
  expect_greeting_answered();
  for (auto& stream : streams) {
    auto answer = read_answer(*stream);
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->result(), http::status::not_found);
    EXPECT_EQ(answer->body(), "Failed to open " + fifo.string() + ": not a regular file");
  }
}

TEST_F(ServerTest, RangesAreCappedAtTheChunkAndFilesSentWhole) {
  testing::TempDir dir;
  const auto file = dir.path() / "big.bin";
  constexpr std::uint64_t kSize = 64ull << 20;
  constexpr std::uint64_t kChunk = 8ull << 20;
  {
    std::ofstream out(file, std::ios::binary);
    // Writing just the last byte leaves a hole before it that reads as zeros, so the 64 MiB file
    // takes up little disk space.
    out.seekp(kSize - 1);
    out.put('z');
  }
  // Marks at known offsets show which bytes came back.
  auto mark = [&](std::uint64_t at, char c) {
    // Opened for reading and writing together, since output mode alone would cut the file to
    // nothing.
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(static_cast<std::streamoff>(at));
    io.put(c);
  };
  mark(1000, 'a');
  mark(kSize - 50'000'000, 'b');
  const std::string target = own(file.string());
  struct Case {
    std::string range;
    std::uint64_t first, last;
    char first_byte;
  };
  const std::string total = "/" + std::to_string(kSize);
  // Longer ranges are cut to 8 MiB, or 8,388,608 bytes, from where they start: the first ends at
  // 8,389,607, not 60,000,000. The suffix of 50,000,000 starts at 67,108,864 - 50,000,000 =
  // 17,108,864 and is cut at its end, not its start. The last case has just 64 bytes left, so the
  // cap does not apply, and it begins in the hole, hence the zero byte.
  for (const Case& c : {Case{"bytes=1000-60000000", 1000, 1000 + kChunk - 1, 'a'},
                        Case{"bytes=1000-", 1000, 1000 + kChunk - 1, 'a'},
                        Case{"bytes=-50000000", kSize - 50'000'000, kSize - 50'000'000 + kChunk - 1, 'b'},
                        Case{"bytes=67108800-", 67108800, kSize - 1, '\0'}}) {
    http::request<http::string_body> request{http::verb::get, target, 11};
    request.set(http::field::cookie, cookie());
    request.set(http::field::range, c.range);
    auto response = send(request);
    EXPECT_EQ(response.result(), http::status::partial_content) << c.range;
    EXPECT_EQ(response[http::field::content_range],
              "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + total)
        << c.range;
    ASSERT_EQ(response.body().size(), c.last - c.first + 1) << c.range;
    EXPECT_EQ(response.body().front(), c.first_byte) << c.range;
  }
  http::request<http::string_body> whole{http::verb::get, target, 11};
  whole.set(http::field::cookie, cookie());
  auto response = send(whole);
  // Without a Range header the cap does not apply and the whole file arrives in one answer.
  ASSERT_EQ(response.body().size(), kSize);
  EXPECT_EQ(response.body()[1000], 'a');
  EXPECT_EQ(response.body().back(), 'z');
}

TEST_F(ServerTest, EventsReachThePageSocket) {
  asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws(io);
  auto frame = attach_event_socket(ws);
  ASSERT_TRUE(frame) << frame.error().message();
  // The payload is passed to the hub as JSON text and placed in the frame as it is, so null
  // arrives as a JSON null, not a string.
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
  // The code a browser sends when a page is left or closed. Closing also reads past events still
  // queued on the socket until the server's close frame arrives.
  ws.close(beast::websocket::close_code::going_away, error);
  auto label = closed.get_future();
  // The listener is called by the server on its own time, so the test waits for it with a limit
  // instead of checking at once.
  ASSERT_EQ(label.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(label.get(), "main");
}

// Short bounds, so that their effect shows within a test.
class ServerLimitsTest : public ServerTest {
 protected:
  // Set in the constructor because SetUp, which runs afterwards, hands the limits to the server; a
  // change made later than that would come too late.
  ServerLimitsTest() {
    limits_.header_timeout = std::chrono::milliseconds(300);
    limits_.idle_timeout = std::chrono::milliseconds(600);
    limits_.event_queue_limit = 1 << 20;
  }
};

TEST_F(ServerLimitsTest, SilentAndSlowClientsAreCutOff) {
  auto silent = open_connection();
  auto half_header = open_connection();
  // The blank line that ends a header is missing, so the server keeps waiting for the rest until
  // its header limit runs out.
  asio::write(*half_header, asio::buffer("GET / HTTP/1.1\r\nHost: " + host_ + "\r\n"));
  auto kept_alive = open_connection();
  asio::write(*kept_alive, asio::buffer(greet_text()));
  // Takes the answer off the stream first, so that the next read meets the closing of the idle
  // connection and not leftover data.
  ASSERT_TRUE(read_answer(*kept_alive));
  const auto start = std::chrono::steady_clock::now();
  // End of file must come from the server's own limits of 300 and 600 ms; the client's deadline of
  // five seconds would give a timeout instead. Reading the streams in turn loses nothing, as a
  // close that has already happened is still reported later.
  EXPECT_EQ(read_byte(*silent, std::chrono::seconds(5)), asio::error::eof);
  EXPECT_EQ(read_byte(*half_header, std::chrono::seconds(5)), asio::error::eof);
  EXPECT_EQ(read_byte(*kept_alive, std::chrono::seconds(5)), asio::error::eof);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  expect_greeting_answered();
}

TEST_F(ServerLimitsTest, APageThatStopsReadingEventsIsClosed) {
  std::promise<std::string> closed;
  events_.on_window_channel_closed([&closed](const std::string& label) { closed.set_value(label); });
  beast::websocket::stream<beast::tcp_stream> ws(client_io_);
  auto frame = attach_event_socket(ws);
  ASSERT_TRUE(frame) << frame.error().message();
  // The page reads nothing more; far more than the socket buffers and the cap is sent.
  const std::string payload = "\"" + std::string(256 << 10, 'x') + "\"";
  auto label = closed.get_future();
  // Stops as soon as the closing is reported, since further events would have no reader.
  for (int i = 0; i < 400 && label.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
    events_.emit_to("main", "big", payload);
  }
  ASSERT_EQ(label.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(label.get(), "main");
}

TEST_F(ServerTest, EventSocketNeedsTheSecret) {
  asio::io_context io;
  tcp::resolver resolver(io);
  beast::websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect(resolver.resolve("127.0.0.1", std::to_string(port_)));
  beast::error_code error;
  // No decorator adds the cookie here, unlike in attach_event_socket, so the server must refuse
  // the upgrade, which the client sees as a failed handshake.
  ws.handshake(host_, "/__quorex/events", error);
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace quorex::shell
