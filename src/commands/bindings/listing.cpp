/*
 * Binds requests that list folders, scan them recursively, look up single paths and resolve typed
 * addresses. Most pair a command with an encoder that builds the JSON reply. The main folder
 * listing is written out by hand because it picks its lane at run time: arguments are read on the
 * io side, a pool job sizes up the folder, then the listing runs there or moves to the bulk lane.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/command_lanes.h"
#include "commands/listing_commands.h"
#include "commands/reply_encoders.h"

namespace quorex::commands::bindings {

namespace {

// Gives the entry conversion the same shape as the other encoders, a value in and a
// Result<std::string> out, so it can be passed to encoded_reply.
Result<std::string> path_entry_reply(files::FileEntry entry) { return files::file_entry_to_json(entry); }

// The directory tree encoder for a folder read as it is written, and for a list of entries.
constexpr auto encode_folder_listing =
    static_cast<Result<std::string> (*)(files::FolderListing)>(&commands::encode_directory_tree_result);
// The encoder is overloaded, and a template parameter declared auto cannot choose from an overload
// set, so the cast names the wanted signature.
constexpr auto encode_entries =
    static_cast<Result<std::string> (*)(std::vector<files::FileEntry>)>(&commands::encode_directory_tree_result);

// Named once so that both lanes below run the same command with the same encoder.
constexpr auto list_folder = encoded_reply<commands::read_directory, encode_folder_listing>;

}  // namespace

// The folder shown is listed in the person's lane; a big folder's listing, found by a stat there,
// goes on to the bulk lane.
void read_directory(shell::CommandRequest&& request) {
  using Path = AbsolutePathArg<std::string, "path">;
  using WorkspaceRoot = AbsolutePathArg<std::optional<std::string>, "activeWorkspaceRoot">;
  // Receives the parsed arguments as a tuple in the order they are listed in
  // with_parameters_on_io: path first, then workspace root.
  auto list = [](const auto& request, auto run, auto values) {
    // The request is captured by value because the job may outlive this call. The lambda is
    // mutable so that run and values can be moved on; in a const lambda std::move would not move
    // them.
    detail::post_to_pool(*request->sender.app, [request, run = std::move(run), values = std::move(values)]() mutable {
      constexpr Key kJoinFailure = "Directory read task join error: ";
      // Index 0 is the folder path, so Path must stay the first parameter. The test runs inside
      // the pool job, which keeps its stat off the io thread, and before values is moved away.
      if (is_big_folder(std::get<0>(values))) {
        detail::answer_from_pool<kJoinFailure, list_folder>(request, shell::Lane::Bulk, std::move(run),
                                                            std::move(values));
      } else {
        // A folder that is not big is listed within the current job, without a second hand-over to
        // the pool.
        detail::answer_here<kJoinFailure, list_folder>(*request, *run, std::move(values));
      }
    });
  };
  detail::with_parameters_on_io<Path, WorkspaceRoot>(std::move(request), std::move(list));
}

void read_plugin_directory_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Plugin directory read task join error: ", commands::read_plugin_directory_cmd,
               AbsolutePathArg<std::string, "path">, AbsolutePathArg<std::optional<std::string>, "activeWorkspaceRoot">>(
      std::move(request));
}

void get_path_entry_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Path entry task join error: ", encoded_reply<commands::get_path_entry_cmd, path_entry_reply>,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void read_directory_recursive_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Recursive scan task join error: ", encoded_reply<commands::read_directory_recursive_cmd, encode_entries>,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void list_directories_recursive_cmd(shell::CommandRequest&& request) {
  // The stop paths are checked as absolute too, as a list, and not just the starting path.
  blocking_cmd<"Directory index task join error: ", encoded_reply<commands::list_directories_recursive_cmd, commands::encode_directory_list_reply>,
               AbsolutePathArg<std::string, "path">, AbsolutePathArg<std::vector<std::string>, "stopPaths">>(std::move(request));
}

void resolve_explorer_directory_cmd(shell::CommandRequest&& request) {
  // The path is what someone typed as an address, so a relative one is let through for the command
  // to resolve.
  inline_cmd<commands::resolve_explorer_directory_cmd, RelativePathArg<std::string, "path", RelativeBecause::TypedAddress>>(std::move(request));
}

void get_paths_link_info_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Link info task join error: ", commands::get_paths_link_info_cmd,
               RelativePathArg<std::vector<std::string>, "paths", RelativeBecause::AnsweredPerPath>>(std::move(request));
}

void stat_file_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Stat file task join error: ", commands::stat_file_cmd, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
