/*
 * Binds workspace set-up, the workspace id and the editing of properties and their options to
 * handlers. A call reaches its workspace either through the folder store or through
 * WorkspaceAccessReady, never both. Nearly all use inline_cmd; get_workspace_id_cmd is wired by
 * hand, because it answers first and then queues a snapshot build. IconChangeArg serves the two
 * property updates, where leaving an icon alone and removing it must stay apart.
 */
#include "commands/asked_ahead.h"
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/workspace_property_commands.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::commands::bindings {

namespace {

// An icon change under K: absent keeps the icon, null removes it, a text sets it.
template <Key K>
struct IconChangeArg {
  using type = folder_store::IconChange;
  // The key is exposed as a member, so code that handles parameters can ask for the name without
  // reading a value.
  static constexpr std::string_view key_view = K.view();
  static Result<type> read(const ArgumentItem& item) {
    // A failed look-up returns its error at once; a key that is merely absent is no failure and
    // comes back as a null pointer, which has to be tested before it is used.
    auto found = QX_TRY(detail::lookup_json_argument(item));
    if (found == nullptr) return type();
    // The value is an optional inside an optional. With std::in_place the outer one is filled and
    // the inner one is empty, which means "remove"; passing std::nullopt alone would leave the
    // outer one empty, which means "keep".
    if (found->is_null()) return type(std::in_place, std::nullopt);
    // Anything else is read as a string, and a failure there is returned as it is. So {"icon":
    // "star"} gives a filled inner value, {"icon": null} an empty inner one, and {} an empty outer
    // one.
    auto text = QX_TRY((Arg<std::string, K>::read(item)));
    return type(std::in_place, std::move(text));
  }
};

using WorkspacePath = AbsolutePathArg<std::string, "workspacePath">;

}  // namespace

void preview_missing_workspace_cleanup_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::preview_missing_workspace_cleanup_cmd, FolderStoreState>(std::move(request));
}

void init_workspace_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::init_workspace_cmd, FolderStoreState, AbsolutePathArg<std::string, "path">,
             Arg<std::optional<std::string>, "name">, NowUnixMsOrZero>(std::move(request));
}

// Answered from the descriptor at once. A pane reads the id as it binds a Workspace Folder and
// its catalog read follows: the open snapshot that read answers from is built meanwhile, on a
// bulk worker. Asked ahead of the Workspace checks, it is answered only at a bound Workspace Folder.
void get_workspace_id_cmd(shell::CommandRequest&& request) {
  using Path = AbsolutePathArg<std::string, "path">;
  // The name, the lane and the app are taken from the request before it is moved into the closure
  // below.
  detail::mark_handler(request.name, "sync");
  const auto lane = detail::lane_of(request);
  auto& app = *request.sender.app;
  detail::post_to_pool(app, lane, [request = std::make_shared<shell::CommandRequest>(std::move(request))] {
    // The path and the access are read apart from the answer, because the snapshot build still
    // needs them after run_now has finished with the request.
    auto values = detail::read_parameters<Path, WorkspaceAccessReady>(*request);
    const auto ahead = detail::read_parameters<OnlyIfWorkspace>(*request);
    {
      // The inner scope closes the run before the snapshot work is queued, so the run covers just
      // the answer.
      auto run = detail::open_run_span();
      trace::Entered entered(*run);
      detail::run_now<unless_asked_ahead_elsewhere<commands::get_workspace_id_cmd, 0>, AppHandle, OnlyIfWorkspace, Path,
                      WorkspaceAccessReady>(*request);
    }
    // Asked ahead of the checks, the id leaves the snapshot to the start-up, which asks it once
    // the first rows no longer need the processor to themselves.
    if (!values || !ahead || std::get<0>(*ahead).value_or(false)) return;
    // The closure owns the path and the access, so it doesn't depend on the request. It is queued
    // after the answer on the Bulk lane; a failed parameter read or a call asked ahead never gets
    // here.
    detail::post_to_pool(*request->sender.app, shell::Lane::Bulk, [values = std::move(*values)] {
      folder_store::prepare_workspace_open_snapshot(*std::get<1>(values), std::get<0>(values));
    });
  });
}

void get_workspace_storage_mode_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_workspace_storage_mode_cmd, commands::encode_workspace_storage_mode_reply>, AbsolutePathArg<std::string, "path">, WorkspaceAccessReady>(
      std::move(request));
}

void resolve_workspace_nav_context_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::resolve_workspace_nav_context_cmd, FolderStoreState, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

void create_property_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::create_property_cmd, FolderStoreState, WorkspacePath, Arg<std::string, "name">,
             Arg<std::string, "displayName">, Arg<workspace::PropertyType, "propertyType">,
             Arg<std::optional<workspace::PropertyConfig>, "config">, Arg<std::optional<std::string>, "propertyId">>(
      std::move(request));
}

// The display name, icon and config may each be left out, so one call can change a single field.
// The icon uses IconChangeArg because a plain optional can't tell "leave it" from "remove it".
void update_property_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::update_property_cmd, FolderStoreState, WorkspacePath, Arg<std::string, "propertyId">,
             Arg<std::optional<std::string>, "displayName">, IconChangeArg<"icon">,
             Arg<std::optional<workspace::PropertyConfig>, "config">>(std::move(request));
}

void delete_property_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::delete_property_cmd, FolderStoreState, WorkspacePath, Arg<std::string, "propertyId">>(
      std::move(request));
}

// Takes the ids as one ordered list, so the new order is given by their places in it.
void reorder_properties_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::reorder_properties_cmd, WorkspacePath, Arg<std::vector<std::string>, "propertyIds">,
             WorkspaceAccessReady>(std::move(request));
}

void get_properties_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_properties_cmd, commands::encode_properties_reply>, WorkspacePath, WorkspaceAccessReady>(std::move(request));
}

// A new option names the property it belongs to, and may bring its own id. Updating and deleting
// below go by the option id alone.
void add_property_option_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::add_property_option_cmd, WorkspacePath, Arg<std::string, "propertyId">,
             Arg<std::string, "value">, Arg<std::optional<workspace::OptionColor>, "color">,
             Arg<std::optional<std::string>, "optionId">, Arg<std::optional<std::string>, "icon">,
             WorkspaceAccessReady>(std::move(request));
}

// The value is required even when only the colour changes. The icon is a plain optional here, with
// two states and not the three of IconChangeArg.
void update_property_option_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::update_property_option_cmd, WorkspacePath, Arg<std::string, "optionId">,
             Arg<std::string, "value">, Arg<std::optional<workspace::OptionColor>, "color">,
             Arg<std::optional<std::string>, "icon">, WorkspaceAccessReady>(std::move(request));
}

void delete_property_option_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::delete_property_option_cmd, WorkspacePath, Arg<std::string, "optionId">,
             WorkspaceAccessReady>(std::move(request));
}

void reorder_property_options_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::reorder_property_options_cmd, WorkspacePath, Arg<std::string, "propertyId">,
             Arg<std::vector<std::string>, "optionIds">, WorkspaceAccessReady>(std::move(request));
}

// Unlike update_property_cmd, this requires its configuration: formulaConfigs is a map and not an
// optional, while the name and icon may still be left out.
void update_formula_property_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::update_formula_property_cmd, FolderStoreState, WorkspacePath, Arg<std::string, "propertyId">,
             Arg<std::optional<std::string>, "displayName">, IconChangeArg<"icon">,
             Arg<formula::FormulaConfigMap, "formulaConfigs">>(std::move(request));
}

}  // namespace quorex::commands::bindings
