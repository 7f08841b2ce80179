#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "shell/acl.h"
#include "shell/request.h"

namespace quorex::shell {

class App;

// One allowed call of a shell plug-in command.
struct PluginCall {
  App& app;
  std::string window_label;
  nlohmann::json args;  // the JSON body (null for a raw body)
  ResolvedAccess access;
  ReplyChannel reply;
};

// A shell plug-in: windows, events, the key-value store, the opener and the others.
class ShellPlugin {
 public:
  virtual ~ShellPlugin() = default;
  virtual std::string_view name() const = 0;
  // Takes the call and answers it (now or later); false when the plug-in has no such
  // command, in which case the call is left unanswered for the caller to refuse.
  virtual bool handle(std::string_view command, PluginCall& call) = 0;
};

// The shell plug-ins in their registration order; routes "plugin:<name>|<command>" calls
// after the capability check.
class PluginHost {
 public:
  void add(std::unique_ptr<ShellPlugin> plugin);
  ShellPlugin* find(std::string_view name) const;

  // The whole road of one plug-in call: capability check, then the plug-in.
  void dispatch(CommandRequest&& request);

 private:
  std::vector<std::unique_ptr<ShellPlugin>> plugins_;
};

// Answers a plug-in call with a JSON value written by the record writer.
void reply_value(ReplyChannel& reply, const nlohmann::json& value);

// Reads one argument of a plug-in call.
template <class T>
Result<T> plugin_arg(const PluginCall& call, const char* key) {
  if (!call.args.is_object() || !call.args.contains(key)) {
    return fail(std::string("missing required key ") + key);
  }
  try {
    return call.args.at(key).get<T>();
  } catch (const std::exception&) {
    return fail(std::string("invalid value for key ") + key);
  }
}

}  // namespace quorex::shell
