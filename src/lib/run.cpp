#include "lib/run.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <fmt/format.h>

#include "commands/command_table.h"
#include "commands/directory_runtime_commands.h"
#include "commands/plugin_call_guard.h"
#include "commands/plugin_database_commands.h"
#include "commands/raw_body.h"
#include "commands/terminal_commands.h"
#include "commands/window_commands.h"
#include "core/quorex_home.h"
#include "folder_store/folder_store.h"
#include "lib/capture_host_mode.h"
#include "lib/home_claim.h"
#include "lib/io_thread.h"
#include "lib/main_window.h"
#include "lib/pending_opens.h"
#include "lib/startup_context.h"
#include "lib/startup_updates.h"
#include "platform/memory.h"
#include "plugin_store/plugin_database.h"
#include "services/directory_runtime/directory_runtime.h"
#include "services/managed_states.h"
#include "services/media/ffmpeg_pool.h"
#include "services/media/image_codec.h"
#include "services/plugins/plugin_folders.h"
#include "services/terminal/terminal_state.h"
#include "shell/access.h"
#include "shell/app.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/gtk/gtk_clipboard.h"
#include "shell/gtk/gtk_file_drag_out.h"
#include "shell/gtk/gtk_web_views.h"
#include "shell/gtk/gtk_windows.h"
#include "shell/headless_windows.h"
#include "shell/idle_memory.h"
#include "shell/plugins/plugin.h"
#include "shell/plugins/plugins.h"
#include "shell/server.h"
#include "shell/single_instance.h"

namespace quorex::lib {

namespace {

// The plug-ins folder, seen through links: its files are read only through the plug-in store.
bool refuse_plugin_files(const std::string& path) {
  auto dir = services::plugins::get_plugins_dir();
  if (!dir) return false;
  std::error_code error;
  const auto root = std::filesystem::weakly_canonical(*dir, error);
  if (error) return false;
  const auto target = std::filesystem::weakly_canonical(path, error);
  if (error) return true;
  auto [end, _] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  return end == root.end();
}


constexpr unsigned kIoThreads = 4;
// Bulk work (thumbnails among it) runs up to one task a core, at least eight; the two threads
// beyond it answer clicks.
const unsigned kBulkWorkers = std::max(8u, std::thread::hardware_concurrency());
const unsigned kBlockingThreads = kBulkWorkers + 2;
// Freed memory goes back to the system after two quiet seconds.
constexpr std::chrono::milliseconds kQuietTick{1000};
constexpr int kQuietTicks = 2;
// Fewer arenas than threads: a burst of big listings left about 10 MB in each thread's own.
constexpr int kHeapArenas = 4;

std::string json_quote_js(const std::string& text) {
  // Labels and secrets are [A-Za-z0-9-]; quoting keeps the script well-formed regardless.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string auth_url(unsigned short port, const std::string& token, const std::string& next) {
  std::string url = fmt::format("http://127.0.0.1:{}/__quorex/auth?token={}", port, token);
  if (next != "/") {
    url += "&next=";
    for (unsigned char c : next) {
      if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') {
        url += static_cast<char>(c);
      } else {
        url += fmt::format("%{:02X}", c);
      }
    }
  }
  return url;
}

void register_plugins(shell::PluginHost& host) {
  // The order in which the shell registers its plug-ins; the single instance comes first,
  // before anything else starts.
  host.add(shell::make_window_plugin());
  host.add(shell::make_liquid_glass_plugin());
  host.add(shell::make_os_plugin());
  host.add(shell::make_store_plugin());
  host.add(shell::make_opener_plugin());
  host.add(shell::make_dialog_plugin());
  host.add(shell::make_drag_plugin());
  host.add(shell::make_window_state_plugin());
  host.add(shell::make_updater_plugin());
  host.add(shell::make_process_plugin());
  host.add(shell::make_app_plugin());
  host.add(shell::make_event_plugin());
  host.add(shell::make_webview_plugin());
  host.add(shell::make_clipboard_plugin());
}

void manage_states(shell::App& app) {
  app.manage(std::make_shared<services::SearchCancelState>());
  app.manage(std::make_shared<terminal::TerminalState>());
  app.manage(std::make_shared<directory_runtime::DirectoryRuntimeState>(commands::directory_runtime_host(app)));
}

}  // namespace

int run(std::vector<std::string> args) {
  CommandLine line = parse_command_line(args);
  // Both print and end before anything starts: no home, no windows, no second instance.
  if (line.mode == RunMode::Help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (line.mode == RunMode::Version) {
    std::printf("Quorex %s\n", QUOREX_VERSION);
    return 0;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "quorex: %s\n", line.error.c_str());
    return 2;
  }
  if (line.mode == RunMode::CaptureHost) return run_capture_host_mode();

  bool headless = line.mode == RunMode::Serve;
  if (!headless) {
    int argc = 1;
    char program[] = "quorex";
    char* argv_storage[] = {program, nullptr};
    char** argv = argv_storage;
    if (auto display = shell::GtkWindows::init_display(&argc, &argv); !display) {
      std::fprintf(stderr, "quorex: no display found (%s); running headless. Open the address below in a browser.\n",
                   display.error().c_str());
      headless = true;
    }
  }

  platform::limit_heap_arenas(kHeapArenas);
  auto context = build_startup_context(shell::embedded_assets());
  if (!context) {
    std::fprintf(stderr, "quorex: creating the generated application context failed: %s\n", context.error().c_str());
    return 101;
  }

  // One instance per home folder; a later start hands its arguments to the first.
  std::atomic<shell::App*> running_app{nullptr};
  lib::HomeClaim claim;
  if (auto home = home::resolve_quorex_home()) {
    claim = claim_quorex_home(std::filesystem::absolute(*home), line.app_args,
                              [&running_app](std::vector<std::string> second_args, std::string) {
                                shell::App* app = running_app.load();
                                if (app == nullptr) return;
                                boost::asio::post(app->io(), [app, second_args = std::move(second_args)] {
                                  pending_opens::forward_second_instance_open(*app, second_args);
                                });
                              });
    if (claim.outcome == lib::HomeClaim::Outcome::HandedOver) return 0;  // handed over to the running instance
    if (claim.outcome == lib::HomeClaim::Outcome::InUse) return 1;
  }

  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  boost::asio::thread_pool blocking(kBlockingThreads);
  shell::App app(io, blocking, *context, kBulkWorkers);
  // libvips starts (its modules loaded) while the window loads, so the first picture read does
  // not wait for it.
  boost::asio::post(blocking, [] { media::ensure_vips(); });
  shell::release_memory_when_quiet(io, blocking, app.lanes(), kQuietTick, kQuietTicks);
  app.set_args(line.app_args);
  shell::EventHub events;
  app.set_events(&events);
  shell::AccessControl access;
  shell::PluginHost plugins;
  register_plugins(plugins);
  manage_states(app);
  commands::release_directories_when_channels_close(events, app);
  commands::end_terminals_when_channels_close(events, app);
  commands::roll_back_plugin_transactions_when_channels_close(events, app);

  shell::Server server(io, app, access, *context->assets, events,
                       shell::Server::Routes{commands::invoke_handler,
                                             commands::shell_plugin_route([&plugins](shell::CommandRequest&& request) {
                                               plugins.dispatch(std::move(request));
                                             }),
                                             commands::raw_body_spool_path, refuse_plugin_files,
                                             commands::open_plugin_asset});
  auto port = server.listen(line.port);
  if (!port) {
    std::fprintf(stderr, "quorex: building the application failed: %s\n", port.error().c_str());
    return 101;
  }
  std::vector<std::thread> io_threads;
  for (unsigned i = 0; i < kIoThreads; ++i) io_threads.emplace_back([&io] { run_io_thread(io); });
  auto stop_runtime = [&] {
    server.stop();
    work.reset();
    io.stop();
    for (auto& thread : io_threads) thread.join();
    // The reconciler's workers announce through `events`, which goes before `app`; a command
    // still waiting for them on the blocking pool is released.
    if (auto store = app.state<folder_store::FolderStore>()) folder_store::stop_member_catalog_reconciler(*store);
    // A plug-in statement still running is interrupted rather than waited for.
    if (auto store = app.state<plugin_store::PluginStore>()) store->stop();
    blocking.join();
    media::ffmpeg_pool().stop();
    // No shell outlives the program.
    if (auto terminals = app.state<terminal::TerminalState>()) terminals->end_all();
  };

  if (headless) {
    shell::HeadlessWindows windows;
    app.set_windows(&windows);
    std::string main_url;
    for (const auto& options : context->windows) {
      (void)windows.create(options);
      auto grant = access.register_window(options.label);
      if (main_url.empty()) main_url = auth_url(*port, grant.token, options.url);
    }
    // A window opened later is a further browser tab: its address goes out like the first.
    commands::close_settings_without_channel(events, app, commands::kSettingsChannelGrace);
    windows.set_hooks({.created =
                           [&access, &events, &app, port = *port](const shell::WindowOptions& options) {
                             commands::watch_new_settings_window(events, app, options.label,
                                                                 commands::kSettingsChannelGrace);
                             auto grant = access.register_window(options.label);
                             std::printf("%s\n", auth_url(port, grant.token, options.url).c_str());
                             std::fflush(stdout);
                           },
                       .destroyed = [&access](const std::string& label) { access.forget_window(label); }});
    running_app = &app;
    setup_app(app);
    // The address is the only way in: given once every store is registered, no call it lets
    // through finds its state missing.
    lib::wait_for_startup_updates(app);
    std::printf("%s\n", main_url.c_str());
    std::fflush(stdout);

    std::promise<void> stopped;
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&stopped](const boost::system::error_code&, int) { stopped.set_value(); });
    stopped.get_future().wait();
    running_app = nullptr;
    stop_runtime();
    return 0;
  }

  shell::GtkWindows::Hooks hooks;
  hooks.boot = [&access, port = *port](const shell::WindowOptions& options) {
    auto grant = access.register_window(options.label);
    shell::WindowBoot boot;
    boot.own_origin = fmt::format("http://127.0.0.1:{}", port);
    boot.url = auth_url(port, grant.token, options.url);
    boot.init_script = "window.__QUOREX__ = Object.freeze({label: " + json_quote_js(options.label) +
                       ", secret: " + json_quote_js(grant.secret) +
                       ", assets: " + json_quote_js(access.asset_key()) + "});";
    return boot;
  };
  hooks.close_requested = [&app](const std::string& label) {
    (void)shell::save_all_window_states(app);
    on_window_event(app, label, WindowEvent::CloseRequested);
  };
  hooks.close_guarded = [&events](const std::string& label) { events.emit_to(label, "close-requested", "null"); };
  hooks.destroyed = [&access](const std::string& label) { access.forget_window(label); };
  hooks.last_window_closed = [] { shell::GtkWindows::quit_main_loop(); };
  if (auto cache = home::resolve_app_cache_dir(app.context().identity.identifier))
    hooks.content_filter_dir = (*cache / "web-content-filters").string();
  hooks.drag_drop = [&events](const std::string& label, std::string_view event, const std::string& payload) {
    events.emit_to(label, std::string(event), payload);
  };
  shell::GtkWindows windows(std::move(hooks));
  app.set_windows(&windows);
  {
    auto data_dir = home::web_browser_data_dir();
    app.manage<shell::WebBrowserViews>(std::make_shared<shell::GtkWebViews>(
        windows, events, data_dir ? std::optional(*data_dir) : std::nullopt));
  }
  // Other file managers read and write file lists there; the pages of main-kind windows hear of changes.
  app.manage<shell::FileClipboard>(std::make_shared<shell::GtkFileClipboard>([&app, &events] {
    for (const auto& label : app.windows().labels()) {
      if (is_main_kind(label)) events.emit_to(label, "clipboard-files-changed", "null");
    }
  }));
  app.manage<shell::FileDragOut>(std::make_shared<shell::GtkFileDragOut>(windows));
  for (const auto& options : context->windows) {
    if (windows.create(options) && options.label != "quorex-settings") (void)shell::restore_window_state(app, options.label);
  }
  running_app = &app;
  setup_app(app);
  shell::GtkWindows::run_main_loop();
  running_app = nullptr;
  stop_runtime();
  return 0;
}

}  // namespace quorex::lib
