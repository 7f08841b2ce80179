#pragma once

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "core/result.h"
#include "shell/app.h"
#include "shell/plugins/plugin.h"

namespace quorex::shell {

// Answers a call with a value or its error.
void answer(ReplyChannel& reply, const Result<nlohmann::json>& value);
void answer(ReplyChannel& reply, const Status& status);  // null on success

// An optional argument: nothing when absent or null, an error when of the wrong type.
template <class T>
Result<std::optional<T>> optional_arg(const PluginCall& call, const char* key) {
  if (!call.args.is_object()) return std::optional<T>();
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) return std::optional<T>();
  try {
    return std::optional<T>(it->get<T>());
  } catch (const std::exception&) {
    return fail(std::string("invalid value for key ") + key);
  }
}

// Runs `work(call)` on the blocking pool; the call moves along so the work answers it.
template <class F>
void run_blocking(PluginCall& call, F&& work) {
  boost::asio::thread_pool& pool = call.app.blocking_pool();
  boost::asio::post(pool, [call = std::move(call), work = std::forward<F>(work)]() mutable { work(call); });
}

// JSON text of a value, for event payloads and files.
std::string json_text(const nlohmann::json& value, int indent = -1);
std::string json_text(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace quorex::shell
