/*
 * Runs the server and its client in one process, so that a command crosses a real TCP connection.
 * The constructor wires the app, listens, registers the window, starts four threads on the
 * server's io_context and then connects the client. After that, request() builds a POST carrying
 * the window's secret, and round_trip() sends it and blocks for the reply. One stream and one
 * buffer serve every call, so round trips must not overlap.
 */
#include "support/loopback_channel.h"

#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "commands/command_table.h"
#include "commands/raw_body.h"
#include "lib/startup_context.h"
#include "shell/access.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/headless_windows.h"
#include "shell/server.h"

namespace quorex::bench {

// Members are built in this order and destroyed in reverse: the assets exist before the context
// built from them, and io outlives the work guard and the server.
struct LoopbackChannel::Parts {
  Parts()
      : work(boost::asio::make_work_guard(io)),
        blocking(2),
        context(*lib::build_startup_context(assets)),
        app(io, blocking, context),
        server(io, app, access, assets, events, {commands::invoke_handler, [](shell::CommandRequest&&) {}, commands::raw_body_spool_path}),
        stream(client_io) {}

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  boost::asio::thread_pool blocking;
  shell::AssetTable assets;
  shell::StartupContext context;
  shell::App app;
  shell::HeadlessWindows windows;
  shell::EventHub events;
  shell::AccessControl access;
  shell::Server server;
  unsigned short port = 0;
  std::string secret;
  std::vector<std::thread> threads;
  // Never run, since the client's connect, write and read are blocking calls.
  boost::asio::io_context client_io;
  boost::beast::tcp_stream stream;
  boost::beast::flat_buffer buffer;
};

LoopbackChannel::LoopbackChannel() : parts_(std::make_unique<Parts>()) {
  auto& p = *parts_;
  p.app.set_windows(&p.windows);
  p.app.set_events(&p.events);
  // Port 0 lets the system pick a free port.
  p.port = *p.server.listen(0);
  p.secret = p.access.register_window("main").secret;
  for (int i = 0; i < 4; ++i) p.threads.emplace_back([&p] { p.io.run(); });
  p.stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), p.port));
}

LoopbackChannel::~LoopbackChannel() {
  auto& p = *parts_;
  p.server.stop();
  p.work.reset();
  p.io.stop();
  // A std::thread destroyed while still joinable terminates the process, so the joins come before
  // Parts goes.
  for (auto& t : p.threads) t.join();
  p.blocking.join();
}

shell::App& LoopbackChannel::app() { return parts_->app; }
unsigned short LoopbackChannel::port() const { return parts_->port; }
const std::string& LoopbackChannel::secret() const { return parts_->secret; }

LoopbackChannel::Request LoopbackChannel::request(std::string_view command, std::string body) const {
  namespace http = boost::beast::http;
  Request request{http::verb::post, "/ipc/" + std::string(command), 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(parts_->port));
  request.set(http::field::cookie, "quorex_s_main=" + parts_->secret);
  request.set(http::field::content_type, "application/json");
  request.body() = std::move(body);
  // Derives Content-Length from the body, so it must follow the assignment above.
  request.prepare_payload();
  return request;
}

LoopbackChannel::Response LoopbackChannel::round_trip(const Request& request) {
  namespace http = boost::beast::http;
  http::write(parts_->stream, request);
  http::response_parser<http::string_body> parser;
  // Without this the parser refuses bodies over Beast's default limit.
  parser.body_limit(boost::none);
  http::read(parts_->stream, parts_->buffer, parser);
  return parser.release();
}

}  // namespace quorex::bench
