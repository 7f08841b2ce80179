#pragma once

// The program's command channel on a loopback port, with one keep-alive client connection
// holding the main window's secret: what the benchmarks measure commands through.

#include <string>
#include <string_view>
#include <thread>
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
#include "shell/app.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/headless_windows.h"
#include "shell/server.h"

namespace quorex::bench {

class LoopbackChannel {
 public:
  LoopbackChannel()
      : work_(boost::asio::make_work_guard(io_)),
        blocking_(2),
        context_(*lib::build_startup_context(assets_)),
        app_(io_, blocking_, context_),
        server_(io_, app_, access_, assets_, events_, {commands::invoke_handler, [](shell::CommandRequest&&) {}, commands::raw_body_spool_path}),
        stream_(client_io_) {
    app_.set_windows(&windows_);
    app_.set_events(&events_);
    port_ = *server_.listen(0);
    secret_ = access_.register_window("main").secret;
    for (int i = 0; i < 4; ++i) threads_.emplace_back([this] { io_.run(); });
    stream_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_));
  }

  LoopbackChannel(const LoopbackChannel&) = delete;
  LoopbackChannel& operator=(const LoopbackChannel&) = delete;

  ~LoopbackChannel() {
    server_.stop();
    work_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
    blocking_.join();
  }

  shell::App& app() { return app_; }
  unsigned short port() const { return port_; }
  // The main window's secret, as its page holds it.
  const std::string& secret() const { return secret_; }

  // A command call with a JSON body, ready to send again and again.
  boost::beast::http::request<boost::beast::http::string_body> request(std::string_view command, std::string body) const {
    namespace http = boost::beast::http;
    http::request<http::string_body> request{http::verb::post, "/ipc/" + std::string(command), 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    request.set(http::field::cookie, "quorex_s_main=" + secret_);
    request.set(http::field::content_type, "application/json");
    request.body() = std::move(body);
    request.prepare_payload();
    return request;
  }

  // Sends the request and reads the whole reply, however large.
  boost::beast::http::response<boost::beast::http::string_body> round_trip(
      const boost::beast::http::request<boost::beast::http::string_body>& request) {
    namespace http = boost::beast::http;
    http::write(stream_, request);
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    http::read(stream_, buffer_, parser);
    return parser.release();
  }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  boost::asio::thread_pool blocking_;
  shell::AssetTable assets_;
  shell::StartupContext context_;
  shell::App app_;
  shell::HeadlessWindows windows_;
  shell::EventHub events_;
  shell::AccessControl access_;
  shell::Server server_;
  unsigned short port_ = 0;
  std::string secret_;
  std::vector<std::thread> threads_;
  boost::asio::io_context client_io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
};

}  // namespace quorex::bench
