/*
 * Ends or restarts the application on request. Both commands answer first and leave the real work
 * to the blocking pool, which waits for `kReplyGrace` so the reply can get out before the process
 * goes away.
 */
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/process.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

// Long enough for the answer to leave over the loopback connection.
constexpr std::chrono::milliseconds kReplyGrace{150};

class ProcessPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "process"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command == "exit") {
      auto code = optional_arg<int>(call, "code");
      if (!code) {
        call.reply.error(code.error());
        return true;
      }
      call.reply.json("null");
      // An absent or null code means 0; one of the wrong type was refused above and the
      // application keeps running.
      boost::asio::post(call.app.blocking_pool(), [code = code->value_or(0)] {
        std::this_thread::sleep_for(kReplyGrace);
        platform::exit_process(code);
      });
    } else if (command == "restart") {
      auto args = platform::own_command_line();
      // The arguments kept by the app stand in when the command line cannot be read; the call
      // fails only when those are empty too.
      if (!args && call.app.args().empty()) {
        call.reply.error(args.error());
        return true;
      }
      call.reply.json("null");
      boost::asio::post(call.app.blocking_pool(), [args = args ? *args : call.app.args()] {
        std::this_thread::sleep_for(kReplyGrace);
        auto restarted = platform::restart_process(args);
        // The error is read without a check, so `restart_process` must return only on failure. The
        // call has been answered by then, which leaves stderr for the message.
        std::fprintf(stderr, "quorex: %s\n", restarted.error().c_str());
      });
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace quorex::shell
