#include "commands/binding.h"

#include "commands/command_lanes.h"

#include <utility>
#include <variant>

#include <boost/asio/post.hpp>

namespace quorex::commands::detail {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

Result<const json::Value*> lookup_json_argument(const ArgumentItem& item) {
  const auto* body = std::get_if<json::Value>(&item.request.body);
  if (body == nullptr) {
    return fail(invalid_args(item.key, item.command,
                             fmt::format("command {} expected a value for key {} but the IPC call "
                                         "used a bytes payload",
                                         item.command, item.key)));
  }
  if (!body->is_object()) return nullptr;
  auto it = body->find(std::string(item.key));
  if (it == body->end()) return nullptr;
  return &*it;
}

void post_to_io(shell::App& app, std::function<void()> task) { boost::asio::post(app.io(), std::move(task)); }

void post_to_pool(shell::App& app, std::function<void()> task) {
  app.lanes().post(shell::Lane::Person, std::move(task));
}

void post_to_pool(shell::App& app, shell::Lane lane, std::function<void()> task) {
  app.lanes().post(lane, std::move(task));
}

shell::Lane lane_of(const shell::CommandRequest& request) { return lane_of_command(request.name); }

std::string describe_abnormal_end(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("task panicked: {}", e.what());
  } catch (...) {
    return "task panicked";
  }
}

}  // namespace quorex::commands::detail
