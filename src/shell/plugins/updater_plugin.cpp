#include <map>
#include <mutex>

#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/updater.h"
#include "shell/startup_context.h"

namespace quorex::shell {

namespace {

constexpr std::chrono::minutes kDownloadTimeout{10};
constexpr std::size_t kMaxPackage = 512u * 1024 * 1024;

// `headers`: {name: value} or [[name, value], ...].
Result<HttpHeaders> headers_arg(const PluginCall& call) {
  const auto value = QX_TRY(optional_arg<nlohmann::json>(call, "headers"));
  HttpHeaders headers;
  if (!value) return headers;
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
  auto ms = QX_TRY(optional_arg<double>(call, "timeout"));
  if (!ms) return std::optional<std::chrono::milliseconds>();
  if (*ms <= 0) return fail("invalid value for key timeout");
  return std::optional(std::chrono::milliseconds(static_cast<std::int64_t>(*ms)));
}

// The updates found by checks, by resource id, for a later download.
struct Found {
  std::mutex mutex;
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, Update> updates;

  std::uint64_t add(Update update) {
    std::scoped_lock lock(mutex);
    updates.emplace(next_id, std::move(update));
    return next_id++;
  }

  Result<Update> get(std::optional<std::uint64_t> rid) {
    std::scoped_lock lock(mutex);
    auto it = rid ? updates.find(*rid) : (updates.empty() ? updates.end() : std::prev(updates.end()));
    if (it == updates.end()) return fail("No update to download; check for updates first");
    return it->second;
  }
};

Status download_and_verify(const Update& update, const HttpHeaders& headers, std::chrono::milliseconds timeout,
                           const std::string& pubkey) {
  auto answer = http_get(HttpGet{update.url, headers, timeout, kMaxPackage});
  if (!answer) return fail("Failed to download the update: " + answer.error());
  if (answer->status != 200) return fail("Failed to download the update: HTTP " + std::to_string(answer->status));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer->body.data());
  QX_TRY_VOID(verify_update_signature({bytes, answer->body.size()}, update.signature, pubkey));
  return fail("Installing updates is not supported on this system; download the new version from the project page");
}

struct Options {
  HttpHeaders headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::uint64_t> rid;
};

Result<Options> options(const PluginCall& call) {
  return Options{QX_TRY(headers_arg(call)), QX_TRY(timeout_arg(call)),
                 QX_TRY(optional_arg<std::uint64_t>(call, "rid"))};
}

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json();
}

void answer_check(PluginCall& call, Found& found, const Options& options) {
  const StartupContext& context = call.app.context();
  UpdateCheck request{context.updater.endpoints, context.identity.version, "linux", build_arch(), options.headers};
  if (options.timeout) request.timeout = *options.timeout;
  auto checked = check_for_update(request);
  if (!checked) return call.reply.error(checked.error());
  // Offline is an ordinary state, told in the answer rather than as a failed call.
  if (checked->unreachable) return reply_value(call.reply, {{"available", false}, {"unreachable", *checked->unreachable}});
  auto& update = checked->update;
  if (!update) return call.reply.json("null");
  nlohmann::json shown{{"available", true},
                       {"currentVersion", update->current_version},
                       {"version", update->version},
                       {"date", optional_text(update->date)},
                       {"body", optional_text(update->body)},
                       {"rawJson", update->raw}};
  shown["rid"] = found.add(std::move(*update));
  reply_value(call.reply, shown);
}

void answer_download(PluginCall& call, Found& found, const Options& options) {
  auto update = found.get(options.rid);
  if (!update) return call.reply.error(update.error());
  answer(call.reply, download_and_verify(*update, options.headers, options.timeout.value_or(kDownloadTimeout),
                                         call.app.context().updater.pubkey));
}

class UpdaterPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "updater"; }

  bool handle(std::string_view command, PluginCall& call) override {
    const bool check = command == "check";
    if (!check && command != "download" && command != "download_and_install" && command != "install") return false;
    auto parsed = options(call);
    if (!parsed) {
      call.reply.error(parsed.error());
      return true;
    }
    run_blocking(call, [found = found_, check, options = std::move(*parsed)](PluginCall& call) {
      check ? answer_check(call, *found, options) : answer_download(call, *found, options);
    });
    return true;
  }

 private:
  std::shared_ptr<Found> found_ = std::make_shared<Found>();
};

}  // namespace

std::unique_ptr<ShellPlugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace quorex::shell
