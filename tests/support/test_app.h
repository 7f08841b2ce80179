#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "commands/command_table.h"
#include "json/read.h"
#include "lib/startup_context.h"
#include "shell/app.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/headless_windows.h"

namespace quorex::testing {

// An application with its run time and headless windows, for driving commands in tests.
class TestApp {
 public:
  TestApp() : work_(boost::asio::make_work_guard(io_)), blocking_(2) {
    auto built = lib::build_startup_context(assets_);
    context_ = std::make_unique<shell::StartupContext>(std::move(*built));
    app_ = std::make_unique<shell::App>(io_, blocking_, *context_);
    app_->set_windows(&windows_);
    app_->set_events(&events_);
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }

  ~TestApp() {
    work_.reset();
    blocking_.join();
    io_.stop();
    for (auto& t : threads_) t.join();
  }

  shell::App& app() { return *app_; }
  shell::HeadlessWindows& windows() { return windows_; }

  // Calls a binding (the command table's by default) and waits for its one answer.
  shell::Reply call(const std::string& name, shell::RequestBody body,
                    commands::Binding binding = nullptr, shell::Headers headers = {},
                    const std::string& window = "main") {
    std::promise<shell::Reply> answered;
    auto future = answered.get_future();
    shell::CommandRequest request;
    request.name = name;
    request.body = std::move(body);
    request.headers = std::move(headers);
    request.sender = shell::Sender{app_.get(), window};
    request.reply = shell::ReplyChannel([&answered](shell::Reply reply) { answered.set_value(std::move(reply)); });
    if (binding != nullptr) {
      binding(std::move(request));
    } else if (!commands::invoke_handler(std::move(request))) {
      return shell::Reply{shell::Reply::Kind::Error, "<not found>", {}};
    }
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      return shell::Reply{shell::Reply::Kind::Error, "<no answer>", {}};
    }
    return future.get();
  }

  shell::Reply call_json(const std::string& name, const std::string& body, commands::Binding binding = nullptr) {
    return call(name, *json::parse(body), binding);
  }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  boost::asio::thread_pool blocking_;
  shell::AssetTable assets_;
  std::unique_ptr<shell::StartupContext> context_;
  std::unique_ptr<shell::App> app_;
  shell::HeadlessWindows windows_;
  shell::EventHub events_;
  std::vector<std::thread> threads_;
};

// The reply as the interface sees it: the JSON text, or "error: <message>".
inline std::string shown(const shell::Reply& reply) {
  if (reply.kind == shell::Reply::Kind::Error) return "error: " + reply.text;
  if (reply.kind == shell::Reply::Kind::Bytes) return "bytes: " + std::string(reply.bytes.begin(), reply.bytes.end());
  return reply.text;
}

}  // namespace quorex::testing
