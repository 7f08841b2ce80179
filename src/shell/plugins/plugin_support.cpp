#include "shell/plugins/plugin_support.h"

namespace quorex::shell {

void answer(ReplyChannel& reply, const Result<nlohmann::json>& value) {
  if (value) {
    reply_value(reply, *value);
  } else {
    reply.error(value.error());
  }
}

void answer(ReplyChannel& reply, const Status& status) {
  if (status) {
    reply.json("null");
  } else {
    reply.error(status.error());
  }
}

// Arguments arrive as parsed JSON, so the text is valid UTF-8; the replacement handler
// only keeps a stray byte from throwing.
std::string json_text(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_text(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace quorex::shell
