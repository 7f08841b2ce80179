#pragma once

#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>

#include "core/result.h"
#include "shell/request.h"

namespace quorex::shell {

class AccessControl;
class App;
class AssetTable;
class EventHub;

// The loopback HTTP/1.1 + WebSocket server of the command channel:
//   GET  /__quorex/auth?token=T[&next=/route]  exchanges a window's one-time token for its cookie
//   POST /ipc/<command name>                    one command, JSON or raw body
//   GET  /__quorex/events                       the page's event WebSocket
//   GET  /<anything else>                       the embedded interface files
// Every request must come with the window's secret (cookie or X-Quorex-Secret header), our
// own Host and no foreign Origin; anything else gets 403 and runs nothing.
class Server {
 public:
  struct Routes {
    std::function<bool(CommandRequest&&)> command;  // false: no such command
    std::function<void(CommandRequest&&)> plugin;   // "plugin:<name>|<command>"
  };

  Server(boost::asio::io_context& io, App& app, AccessControl& access, const AssetTable& assets, EventHub& events,
         Routes routes);
  ~Server();

  // Binds 127.0.0.1:<port> (0: the system chooses) and starts accepting.
  Result<unsigned short> listen(unsigned short port);
  void stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quorex::shell
