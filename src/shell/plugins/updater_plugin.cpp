/*
 * Answers a page's commands to check for, download and install an update of the program. The steps
 * are linked by the shared `Found`: a check stores its update under an id, a download keeps the
 * verified package under the same id, and an install takes that package out again. Arguments are
 * parsed first, and the work then goes through `run_blocking`. A package is kept or installed only
 * after its signature has been verified.
 */
#include <map>
#include <mutex>

#include "platform/process.h"
#include "shell/plugins/atomic_file.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/updater.h"
#include "shell/startup_context.h"

namespace quorex::shell {

namespace {

// Used for a download when the page names no timeout; a check falls back to the 30 seconds of
// `UpdateCheck` instead.
constexpr std::chrono::minutes kDownloadTimeout{10};
constexpr std::size_t kMaxPackage = 512u * 1024 * 1024;

// `headers`: {name: value} or [[name, value], ...].
Result<HttpHeaders> headers_arg(const PluginCall& call) {
  const auto value = QX_TRY(optional_arg<nlohmann::json>(call, "headers"));
  HttpHeaders headers;
  if (!value) return headers;
  // Wrong shapes surface as JSON exceptions: a value that is not a string, a pair with fewer than
  // two items, or a plain number in place of the list. All become the same argument error.
  try {
    if (value->is_object()) {
      for (const auto& [name, text] : value->items()) headers.emplace_back(name, text.get<std::string>());
    } else {
      for (const auto& pair : *value)
        headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    }
  } catch (const nlohmann::json::exception&) {
    return fail("invalid value for key headers");
  }
  return headers;
}

// `timeout` in milliseconds.
Result<std::optional<std::chrono::milliseconds>> timeout_arg(const PluginCall& call) {
  // Read as a double so that a page may send a fraction, which the cast below cuts off: 1500.7
  // becomes 1500 ms.
  auto ms = QX_TRY(optional_arg<double>(call, "timeout"));
  if (!ms) return std::optional<std::chrono::milliseconds>();
  if (*ms <= 0) return fail("invalid value for key timeout");
  return std::optional(std::chrono::milliseconds(static_cast<std::int64_t>(*ms)));
}

// The updates found by checks, by resource id, and the packages downloaded for them.
struct Found {
  // Guards all the members below. Every method locks it and hands out copies or moved values,
  // never references into the maps.
  std::mutex mutex;
  // Ids only grow, so the last entry of the ordered map is the newest update.
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, Update> updates;
  // Keyed by the id of the update the package belongs to, and held in memory until an install
  // takes it.
  std::map<std::uint64_t, std::string> packages;

  std::uint64_t add(Update update) {
    std::scoped_lock lock(mutex);
    updates.emplace(next_id, std::move(update));
    return next_id++;
  }

  // The asked resource id, or the last update found.
  Result<std::pair<std::uint64_t, Update>> get(std::optional<std::uint64_t> rid) {
    std::scoped_lock lock(mutex);
    // The empty case is tested first because `std::prev` on an empty map is undefined.
    auto it = rid ? updates.find(*rid) : (updates.empty() ? updates.end() : std::prev(updates.end()));
    if (it == updates.end()) return fail("No update to download; check for updates first");
    // Returns a copy, so that the long download that follows runs without the lock.
    return *it;
  }

  // Downloading the same update again replaces its earlier package.
  void keep_package(std::uint64_t rid, std::string package) {
    std::scoped_lock lock(mutex);
    packages[rid] = std::move(package);
  }

  // Removes the package as it hands it over, so a second install of the same id, even after a
  // failed one, needs a new download. Without an id it takes the package of the highest update id,
  // which need not be the one downloaded last.
  Result<std::string> take_package(std::optional<std::uint64_t> rid) {
    std::scoped_lock lock(mutex);
    auto it = rid ? packages.find(*rid) : (packages.empty() ? packages.end() : std::prev(packages.end()));
    if (it == packages.end()) return fail("No downloaded update to install; download it first");
    std::string package = std::move(it->second);
    packages.erase(it);
    return package;
  }
};

// Tells the calling page the download's steps, as the updater's channel names them, on the
// event it named; pieces are gathered so that a large package does not flood the channel.
class DownloadProgress {
 public:
  // Keeps a reference to the app's event sink, so it must not outlive the call's app. Without an
  // event name `send` does nothing, and the callers need not ask.
  DownloadProgress(PluginCall& call, std::optional<std::string> event)
      : events_(call.app.events()), label_(call.window_label), event_(std::move(event)) {}

  // An unknown length is sent as a null `contentLength`.
  void started(std::optional<std::uint64_t> length) {
    send({{"event", "Started"}, {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}});
  }
  // With pieces of 100000 bytes nothing is sent until the third, when 300000 passes the step of
  // 262144 and goes out as one Progress.
  void chunk(std::size_t bytes) {
    pending_ += bytes;
    if (pending_ >= kStep) flush();
  }
  // The rest below one step is sent first, so that the chunk lengths add up to the whole download.
  void finished() {
    flush();
    send({{"event", "Finished"}});
  }

 private:
  static constexpr std::size_t kStep = 256 * 1024;

  void flush() {
    if (pending_ == 0) return;
    send({{"event", "Progress"}, {"data", {{"chunkLength", pending_}}}});
    pending_ = 0;
  }
  void send(const nlohmann::json& payload) {
    if (event_) events_.emit_to(label_, *event_, payload.dump());
  }

  EventSink& events_;
  std::string label_;
  std::optional<std::string> event_;
  std::size_t pending_ = 0;
};

Result<std::string> download_and_verify(const Update& update, const HttpHeaders& headers,
                                        std::chrono::milliseconds timeout, const std::string& pubkey,
                                        DownloadProgress& progress) {
  // The callbacks below hold `progress` by reference; it belongs to the caller and outlives the
  // request.
  HttpGet request{update.url, headers, timeout, kMaxPackage};
  request.on_start = [&progress](std::optional<std::uint64_t> length) { progress.started(length); };
  request.on_chunk = [&progress](std::size_t bytes) { progress.chunk(bytes); };
  auto answer = http_get(request);
  if (!answer) return fail("Failed to download the update: " + answer.error());
  if (answer->status != 200) return fail("Failed to download the update: HTTP " + std::to_string(answer->status));
  // Finished means that the transfer is complete, not that the package is good: it is sent before
  // the signature is checked, so an error can still follow.
  progress.finished();
  // The check reads the same buffer that is returned below, so the bytes verified are the bytes
  // later installed.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer->body.data());
  QX_TRY_VOID(verify_update_signature({bytes, answer->body.size()}, update.signature, pubkey));
  return std::move(answer->body);
}

// Parsed for every command, whether or not it uses them all, so an invalid `timeout` makes even an
// install fail.
struct Options {
  HttpHeaders headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::uint64_t> rid;
  std::optional<std::string> progress_event;  // where the download's steps are told
};

Result<std::optional<std::string>> progress_event_arg(const PluginCall& call) {
  auto event = QX_TRY(optional_arg<std::string>(call, "progressEvent"));
  // A missing name is fine and means no progress events; an empty one, or one with other
  // characters, is refused.
  if (event && (event->empty() || event->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_:/") !=
                                      std::string::npos)) {
    return fail("invalid value for key progressEvent");
  }
  return event;
}

Result<Options> options(const PluginCall& call) {
  return Options{QX_TRY(headers_arg(call)), QX_TRY(timeout_arg(call)),
                 QX_TRY(optional_arg<std::uint64_t>(call, "rid")), QX_TRY(progress_event_arg(call))};
}

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json();
}

void answer_check(PluginCall& call, Found& found, const Options& options) {
  const StartupContext& context = call.app.context();
  // The fields follow the declaration order of `UpdateCheck`; `timeout` is left out and keeps its
  // default unless the page gave one.
  UpdateCheck request{context.updater.endpoints, context.identity.version, "linux", build_arch(), options.headers};
  if (options.timeout) request.timeout = *options.timeout;
  auto checked = check_for_update(request);
  if (!checked) return call.reply.error(checked.error());
  // Offline is an ordinary state, told in the answer rather than as a failed call.
  if (checked->unreachable) return reply_value(call.reply, {{"available", false}, {"unreachable", *checked->unreachable}});
  auto& update = checked->update;
  // Null tells the page that nothing newer exists, which differs from the `unreachable` answer
  // above.
  if (!update) return call.reply.json("null");
  nlohmann::json shown{{"available", true},
                       {"currentVersion", update->current_version},
                       {"version", update->version},
                       {"date", optional_text(update->date)},
                       {"body", optional_text(update->body)},
                       {"rawJson", update->raw}};
  // Must come after `shown` is filled, because the update is moved away here. The page passes this
  // id back as `rid` to choose the update.
  shown["rid"] = found.add(std::move(*update));
  reply_value(call.reply, shown);
}

// The program file an install replaces: the configured one, else the running program's.
Result<std::string> program_file(const PluginCall& call) {
  const auto& configured = call.app.context().updater.program;
  if (!configured.empty()) return configured;
  return platform::own_program_path();
}

// The package is the new program file itself: it replaces the old one in one rename, keeping
// its permissions, so a start at any moment runs the old program or the new one, whole.
Status install_package(const PluginCall& call, const std::string& package) {
  auto program = program_file(call);
  if (!program) return fail("Failed to install the update: " + program.error());
  if (auto written = write_file_atomically(*program, package); !written)
    return fail("Failed to install the update: " + written.error());
  return {};
}

// The flags choose the path: download alone keeps the package for later, both install it at once,
// and install alone takes a kept package. Each path replies exactly once.
void answer_download(PluginCall& call, Found& found, const Options& options, bool download, bool install) {
  std::optional<std::string> package;
  if (download) {
    auto update = found.get(options.rid);
    if (!update) return call.reply.error(update.error());
    DownloadProgress progress(call, options.progress_event);
    auto fetched = download_and_verify(update->second, options.headers, options.timeout.value_or(kDownloadTimeout),
                                       call.app.context().updater.pubkey, progress);
    if (!fetched) return call.reply.error(fetched.error());
    if (!install) {
      found.keep_package(update->first, std::move(*fetched));
      return call.reply.json("null");
    }
    package = std::move(*fetched);
  } else {
    auto kept = found.take_package(options.rid);
    if (!kept) return call.reply.error(kept.error());
    package = std::move(*kept);
  }
  answer(call.reply, install_package(call, *package));
}

class UpdaterPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "updater"; }

  bool handle(std::string_view command, PluginCall& call) override {
    const bool check = command == "check";
    // Tested before the arguments are parsed, so an unknown command returns false without a reply.
    if (!check && command != "download" && command != "download_and_install" && command != "install") return false;
    auto parsed = options(call);
    if (!parsed) {
      // The command is this plug-in's own, so a bad argument is an error reply and still counts as
      // handled.
      call.reply.error(parsed.error());
      return true;
    }
    // For `check` both flags come out true, but they are not used, since the task tests `check`
    // first.
    const bool download = command != "install";
    const bool install = command != "download";
    // The task holds its own share of `Found`, so the state lives on while it runs, even if the
    // plug-in is gone. `command` is only a view, which is why the flags are captured in its place.
    run_blocking(call, [found = found_, check, download, install, options = std::move(*parsed)](PluginCall& call) {
      check ? answer_check(call, *found, options) : answer_download(call, *found, options, download, install);
    });
    return true;
  }

 private:
  std::shared_ptr<Found> found_ = std::make_shared<Found>();
};

}  // namespace

std::unique_ptr<ShellPlugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace quorex::shell
