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
  TestApp();
  ~TestApp();

  shell::App& app();
  shell::HeadlessWindows& windows();

  // Calls a binding (the command table's by default) and waits for its one answer.
  shell::Reply call(const std::string& name, shell::RequestBody body,
                    commands::Binding binding = nullptr, shell::Headers headers = {},
                    const std::string& window = "main");

  shell::Reply call_json(const std::string& name, const std::string& body, commands::Binding binding = nullptr);

 private:
  // Its run time, windows and threads, built in test_app.cpp so that each test file need not.
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The reply as the interface sees it: the JSON text, or "error: <message>".
inline std::string shown(const shell::Reply& reply) {
  if (reply.kind == shell::Reply::Kind::Error) return "error: " + reply.text;
  if (reply.kind == shell::Reply::Kind::Bytes) return "bytes: " + std::string(reply.bytes.begin(), reply.bytes.end());
  return reply.text;
}

}  // namespace quorex::testing
