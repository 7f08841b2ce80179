/*
 * Hosts one plug-in in a small application without a display, so that tests can call commands by
 * name and compare text. A call packs its arguments, window label and access into a plug-in call,
 * waits for the reply and flattens it to a string. Events that the plug-in emits meanwhile land in
 * a locked recorder, where tests pick them up later. The app refers to the context, pool, windows
 * and recorder held beside it, so the order of members matters.
 */
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/headless_windows.h"
#include "shell/plugins/plugin.h"
#include "shell/startup_context.h"

namespace quorex::testing {

// The defaulted equality lets a test compare a whole list of events, order included, in one
// expectation.
struct EmittedEvent {
  std::string target;  // "*" for every window
  std::string event;
  std::string payload;
  bool operator==(const EmittedEvent&) const = default;
};

class RecordingEvents final : public shell::EventSink {
 public:
  void emit_all(const std::string& event, const std::string& payload) override { record({"*", event, payload}); }
  void emit_to(const std::string& label, const std::string& event, const std::string& payload) override {
    record({label, event, payload});
  }
  std::vector<EmittedEvent> taken() {
    std::scoped_lock lock(mutex_);
    // Hands the events over and leaves the list empty, so a second call returns only what was
    // emitted in between.
    return std::exchange(events_, {});
  }

 private:
  void record(EmittedEvent event) {
    // The lock is needed because plug-in work on the pool threads may emit while the test thread
    // collects.
    std::scoped_lock lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<EmittedEvent> events_;
};

// An application around one plug-in: its context, headless windows, recorded events and a
// blocking pool; `call` waits for the one answer.
class PluginHarness {
 public:
  explicit PluginHarness(std::unique_ptr<shell::ShellPlugin> plugin) : plugin_(std::move(plugin)) {
    // The version here is the running version that the updater tests count from.
    context_.identity = shell::AppIdentity{"Quorex", "0.1.12", "app.quorex.desktop", "", {}};
    app_.set_windows(&windows_);
    app_.set_events(&events_);
  }
  // Waits for tasks still in the pool before any member is destroyed, as they may use the app,
  // windows or events.
  ~PluginHarness() { blocking_.join(); }

  shell::StartupContext& context() { return context_; }
  shell::App& app() { return app_; }
  shell::HeadlessWindows& windows() { return windows_; }
  RecordingEvents& events() { return events_; }

  // The answer as JSON text, or "error: <message>".
  std::string call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                   shell::ResolvedAccess access = {}, const std::string& label = "main") {
    // A promise takes a single value; a command that replied twice would make set_value throw.
    std::promise<shell::Reply> answered;
    auto future = answered.get_future();
    shell::PluginCall call{app_, label, std::move(args), access, shell::ReplyChannel([&answered](shell::Reply reply) {
                             answered.set_value(std::move(reply));
                           })};
    // False means that the plug-in does not know the command. It gets its own marker so that tests
    // can tell it from an error reply.
    if (!plugin_->handle(command, call)) return "<not handled>";
    // The limit turns a command that never replies into a readable failure instead of a hung test
    // run.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "<no answer>";
    auto reply = future.get();
    return reply.kind == shell::Reply::Kind::Error ? "error: " + reply.text : reply.text;
  }

  nlohmann::json value(const std::string& command, nlohmann::json args = nlohmann::json::object()) {
    auto text = call(command, std::move(args));
    // Parsing runs without exceptions. Text that is not JSON, such as "error: ...", comes back as
    // a JSON string, so a failed expectation prints the message.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json(text) : parsed;
  }

 private:
  std::unique_ptr<shell::ShellPlugin> plugin_;
  // The harness itself does not run this context; replies are waited for on the calling thread.
  boost::asio::io_context io_;
  boost::asio::thread_pool blocking_{2};
  shell::StartupContext context_;
  // Must stay below io_, blocking_ and context_: members are built in order of declaration, and
  // the app receives references to these three.
  shell::App app_{io_, blocking_, context_};
  shell::HeadlessWindows windows_;
  RecordingEvents events_;
};

}  // namespace quorex::testing
