#include "support/test_app.h"

#include <utility>

namespace quorex::testing {

struct TestApp::Parts {
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{boost::asio::make_work_guard(io)};
  boost::asio::thread_pool blocking{2};
  shell::AssetTable assets;
  std::unique_ptr<shell::StartupContext> context;
  std::unique_ptr<shell::App> app;
  shell::HeadlessWindows windows;
  shell::EventHub events;
  std::vector<std::thread> threads;
};

TestApp::TestApp() : parts_(std::make_unique<Parts>()) {
  auto& p = *parts_;
  auto built = lib::build_startup_context(p.assets);
  p.context = std::make_unique<shell::StartupContext>(std::move(*built));
  p.app = std::make_unique<shell::App>(p.io, p.blocking, *p.context);
  p.app->set_windows(&p.windows);
  p.app->set_events(&p.events);
  for (int i = 0; i < 2; ++i) p.threads.emplace_back([&p] { p.io.run(); });
}

TestApp::~TestApp() {
  auto& p = *parts_;
  p.work.reset();
  p.blocking.join();
  p.io.stop();
  for (auto& t : p.threads) t.join();
}

shell::App& TestApp::app() { return *parts_->app; }
shell::HeadlessWindows& TestApp::windows() { return parts_->windows; }

shell::Reply TestApp::call(const std::string& name, shell::RequestBody body, commands::Binding binding,
                           shell::Headers headers, const std::string& window) {
  std::promise<shell::Reply> answered;
  auto future = answered.get_future();
  shell::CommandRequest request;
  request.name = name;
  request.body = std::move(body);
  request.headers = std::move(headers);
  request.sender = shell::Sender{parts_->app.get(), window};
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

shell::Reply TestApp::call_json(const std::string& name, const std::string& body, commands::Binding binding) {
  return call(name, *json::parse(body), binding);
}

}  // namespace quorex::testing
