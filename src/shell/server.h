#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "core/result.h"
#include "platform/linux/unique_fd.h"
#include "shell/request.h"

namespace quorex::shell {

class AccessControl;
class App;
class AssetTable;
class EventHub;

// The server's bounds on what a client may hold or send.
struct ServerLimits {
  // A connection waiting for the first byte of its next request.
  std::chrono::milliseconds idle_timeout{60'000};
  // From a request's first byte to its header's last.
  std::chrono::milliseconds header_timeout{10'000};
  // A body read or an answer's write that makes no progress.
  std::chrono::milliseconds transfer_timeout{30'000};
  // Open HTTP and event connections; past it the longest idle one is closed.
  std::size_t max_connections = 256;
  // JSON calls and any raw body held in memory; past it the call gets 413.
  std::uint64_t json_body_limit = 16ull << 20;
  // Raw bodies streamed to a file beside their target.
  std::uint64_t streamed_body_limit = 4ull << 30;
  // Event frames waiting for a page that does not read; past it its socket is closed.
  std::size_t event_queue_limit = 64ull << 20;
};

// The loopback HTTP/1.1 + WebSocket server of the command channel:
//   GET  /__quorex/auth?token=T[&next=/route]  exchanges a window's one-time token for its cookie
//   POST /ipc/<command name>                    one command, JSON or raw body
//   GET  /__quorex/events                       the page's event WebSocket
//   GET  /<anything else>                       the embedded interface files
// Every request must come with the window's secret (cookie or X-Quorex-Secret header), our
// own Host and no foreign Origin; anything else gets 403 and runs nothing, before any byte
// of its body is read.
class Server {
 public:
  struct Routes {
    std::function<bool(CommandRequest&&)> command;  // false: no such command
    std::function<void(CommandRequest&&)> plugin;   // "plugin:<name>|<command>"
    // For a raw-body command that streams its body to a file: where the body is staged
    // (see commands::raw_body_spool_path). Runs on the blocking pool; unset, nothing streams.
    std::function<std::optional<SpoolPlace>(const std::string& name, const Headers& headers)> spool_path;
    // A local file the local-file route must not serve (plug-in files); runs on the blocking pool.
    std::function<bool(const std::string& path)> local_file_refused;
    // The file a plug-in's address names ("<route><path>?plugin=<id>"), opened through the
    // plug-in guard on every request; runs on the blocking pool. Unset, such addresses are refused.
    std::function<Result<platform::UniqueFd>(const std::string& path, const std::string& plugin)> plugin_file;
  };

  Server(boost::asio::io_context& io, App& app, AccessControl& access, const AssetTable& assets, EventHub& events,
         Routes routes, ServerLimits limits = {});
  ~Server();

  // Binds 127.0.0.1:<port> (0: the system chooses) and starts accepting.
  Result<unsigned short> listen(unsigned short port);
  void stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quorex::shell
