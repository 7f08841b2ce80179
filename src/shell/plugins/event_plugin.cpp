/*
 * Answers a page's event commands: the event name is checked first, then the payload goes out as
 * JSON text through the app's events object, or a listener id is handed back. `handle` turns down
 * unknown commands before touching the reply, and `run` returns a result that `answer` makes into
 * the single reply. The id counter is the only state kept here.
 */
#include <atomic>
#include <cctype>

#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"

namespace quorex::shell {

namespace {

bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  // The unsigned type matters, because isalnum is undefined for negative char values.
  // "download:done" passes, while "my event" and "a.b" are refused.
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

Result<std::string> event_name(const PluginCall& call) {
  auto name = plugin_arg<std::string>(call, "event");
  if (!name || !valid_event_name(*name)) return fail("Invalid event name");
  return name;
}

// A call without a payload sends the text "null". A string payload keeps its JSON quotes.
std::string payload_text(const PluginCall& call) {
  if (!call.args.is_object()) return "null";
  auto it = call.args.find("payload");
  return it == call.args.end() ? "null" : json_text(*it);
}

// A label, or nothing for "any target"; `target` is a label or {kind, label}.
Result<std::optional<std::string>> target_label(const PluginCall& call) {
  if (!call.args.is_object() || !call.args.contains("target")) return fail("missing required key target");
  const auto& target = call.args.at("target");
  if (target.is_string()) return std::optional<std::string>(target.get<std::string>());
  if (target.is_object()) {
    auto label = target.find("label");
    if (label != target.end() && label->is_string()) return std::optional<std::string>(label->get<std::string>());
    // {"kind": "Any"} gives the empty optional, but only when there is no label at all: a label
    // that is not a string fails even with that kind.
    auto kind = target.find("kind");
    if (label == target.end() && kind != target.end() && *kind == "Any") return std::optional<std::string>();
  }
  return fail("invalid value for key target");
}

class EventPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "event"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command != "emit" && command != "emit_to" && command != "listen" && command != "unlisten") return false;
    answer(call.reply, run(command, call));
    return true;
  }

 private:
  Result<nlohmann::json> run(std::string_view command, PluginCall& call) {
    // Runs before the command is looked at, so `unlisten` also fails on a bad name, although it
    // does nothing further.
    auto event = QX_TRY(event_name(call));
    if (command == "emit") {
      call.app.events().emit_all(event, payload_text(call));
    } else if (command == "emit_to") {
      auto label = QX_TRY(target_label(call));
      if (label) {
        call.app.events().emit_to(*label, event, payload_text(call));
      } else {
        call.app.events().emit_all(event, payload_text(call));
      }
    } else if (command == "listen") {
      // Delivery runs over the page's event connection; the id only names the listener.
      return next_id_.fetch_add(1);
    }
    return nullptr;
  }

  // Atomic, so concurrent `listen` calls get different ids.
  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace

std::unique_ptr<ShellPlugin> make_event_plugin() { return std::make_unique<EventPlugin>(); }

}  // namespace quorex::shell
