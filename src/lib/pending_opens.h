#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorex::shell {
class App;
}

namespace quorex::pending_opens {

// The path an open argument names: the trimmed text itself, or the path of a local file
// URL; nothing for an empty argument, another URL scheme or a file URL that does not convert.
std::optional<std::string> os_open_arg_to_path(std::string_view argument);

// Drops the program's own path and every option (an argument beginning with "-").
std::vector<std::string> args_to_paths(const std::vector<std::string>& args);

void queue_pending_os_open_paths(std::vector<std::string> paths);
std::vector<std::string> take_pending_os_open_paths();

// Queues this process's own path arguments; the last step of the set-up hook.
void queue_startup_open_args(const shell::App& app);

// A second start: queue its paths, bring a main-kind window forward, tell every page.
void forward_second_instance_open(shell::App& app, const std::vector<std::string>& args);

}  // namespace quorex::pending_opens
