#include <memory>
#include <string>
#include <utility>

#include <boost/asio/steady_timer.hpp>

#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "services/steam/preview_runs.h"

namespace quorex::commands::bindings {

namespace {

constexpr const char* kTimedOut = "Steam preview timed out (slow disk or first-time appinfo.vdf parse).";

std::shared_ptr<steam::SteamPreviewRuns> preview_runs(shell::App& app) {
  if (auto runs = app.state<steam::SteamPreviewRuns>()) return runs;
  app.manage(std::make_shared<steam::SteamPreviewRuns>());
  return app.state<steam::SteamPreviewRuns>();
}

}  // namespace

// A path the system cannot use is no folder, so `installPath` is a plain string here. A
// request for a folder whose scan runs waits on that scan; at its deadline it is answered
// "timed out", and the scan stops once no request waits on it.
void get_steam_game_preview_cmd(shell::CommandRequest&& request) {
  detail::with_parameters_on_io<AbsolutePathArg<std::string, "installPath">>(
      std::move(request), [](const std::shared_ptr<shell::CommandRequest>& request, auto /*run*/, auto values) {
        auto& app = *request->sender.app;
        auto runs = preview_runs(app);
        auto path = std::get<0>(std::move(values));
        auto joined = runs->join(path, [request](const Result<steam::SteamGameInfo>& result) {
          if (!result) return detail::answer(request->reply, Result<JsonText>(fail(result.error())));
          auto text = commands::encode_steam_game_preview_reply(*result);
          if (!text) return detail::answer(request->reply, Result<JsonText>(fail(std::move(text).error())));
          detail::answer(request->reply, Result<JsonText>(JsonText{std::move(*text)}));
        });
        if (joined.run_scan) detail::post_to_pool(app, [runs, scan = std::move(joined.run_scan)] { scan(); });
        auto timer = std::make_shared<boost::asio::steady_timer>(app.io(), runs->deadline());
        timer->async_wait([runs, path, waiter = joined.waiter, timer](const boost::system::error_code& error) {
          if (!error) runs->expire(path, waiter, kTimedOut);
        });
      });
}

}  // namespace quorex::commands::bindings
