#pragma once

// Calls the interface relays for a community plug-in carry the plug-in's id in `X-Quorex-Plugin`.
// Such a call runs only when the person approved that plug-in, the command is one its approved
// permissions allow, and every path it names resolves outside Quorex Home.

#include <functional>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "commands/plugin_header.h"
#include "core/result.h"
#include "platform/linux/unique_fd.h"
#include "shell/request.h"

namespace quorex::commands {

// Checks the call on the blocking pool, then hands it to `binding` with its paths resolved,
// or answers with the refusal.
void guard_plugin_call(shell::CommandRequest&& request, Binding binding);

// The route of the shell plug-ins' calls ("plugin:<name>|<command>"): the program's own go to
// `dispatch`; one relayed for a community plug-in names no command the guard allows, so it is
// refused and runs nothing.
std::function<void(shell::CommandRequest&&)> shell_plugin_route(std::function<void(shell::CommandRequest&&)> dispatch);

// The file a plug-in's asset address names, asked of the guard on each request: the plug-in's
// approval still allows reads, the path resolves outside Quorex Home now, and the file is opened
// from its held folder following no link. Blocks: call it on the blocking pool.
Result<platform::UniqueFd> open_plugin_asset(const std::string& path, const std::string& plugin);

}  // namespace quorex::commands
