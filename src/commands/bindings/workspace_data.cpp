/*
 * Binds reads of workspace data, file notes, folder observing and link searches to their handlers.
 * Apart from is_workspace_cmd they all run as blocking work, with a join-error prefix of their
 * own. They reach their data through WorkspaceAccessReady or through the folder store.
 * is_workspace_cmd is wired by hand, because its answer comes from either a probe or a timer.
 */
#include "commands/binding.h"
#include "commands/limited_binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/workspace_data_commands.h"

namespace quorex::commands::bindings {

void get_workspace_cells_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Exact Workspace cells task join error: ", commands::get_workspace_cells_cmd,
               Arg<workspace::WorkspaceCellRequest, "request">, WorkspaceAccessReady>(std::move(request));
}

// The workspace path and the file path have the same type, so their order alone tells them apart.
void get_file_note_autosave_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Read file note task join error: ", commands::get_file_note_autosave_cmd,
               AbsolutePathArg<std::string, "workspacePath">, AbsolutePathArg<std::string, "filePath">, WorkspaceAccessReady>(
      std::move(request));
}

void autosave_file_note_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Autosave file note task join error: ", commands::autosave_file_note_cmd,
               AbsolutePathArg<std::string, "workspacePath">, AbsolutePathArg<std::string, "filePath">, Arg<std::string, "content">,
               Arg<std::string, "expectedRevision">, Arg<std::optional<bool>, "force">, WorkspaceAccessReady>(std::move(request));
}

// The selector is a structured value but still goes through the absolute-path check. An absent
// valuesOf stays distinct from an empty list.
void get_workspace_open_snapshot_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Workspace open snapshot task join error: ", commands::get_workspace_open_snapshot_cmd,
               AbsolutePathArg<workspace::WorkspaceOpenSelector, "selector">,
               Arg<std::optional<std::vector<std::string>>, "valuesOf">, WorkspaceAccessReady>(std::move(request));
}

// Answers false after 8 s while the probe runs on; a second call for the same path joins it.
void is_workspace_cmd(shell::CommandRequest&& request) {
  // Parameters are read first, so the timer and the probe start only for a request with a usable
  // path.
  detail::with_parameters_on_io<FolderStoreState, AbsolutePathArg<std::string, "path">>(
      std::move(request), [](const auto& request, auto run, auto values) {
        auto [store, path] = std::move(values);
        // Probe and timer both try to answer, and whoever claims first replies. With a probe of 12
        // s, the timer claims at 8 s and sends false; at 12 s the claim fails and the late result
        // is dropped for this request.
        auto race = std::make_shared<detail::AnswerRace>();
        // A steady_timer must not be used from two threads at once. Its strand puts the wait and
        // the cancel, which start on different threads, one after the other.
        auto timer = std::make_shared<boost::asio::steady_timer>(boost::asio::make_strand(request->sender.app->io()),
                                                                 std::chrono::seconds(8));
        auto& pool = request->sender.app->blocking_pool();
        // The probe closure owns copies of the store pointer and the path, since it can outlive
        // this request's answer.
        commands::workspace_probes().join(
            path, [&pool](std::function<void()> work) { boost::asio::post(pool, std::move(work)); },
            [store = store, path = path] { return commands::probe_workspace_folder(*store, path); },
            [request, race, timer, run](bool answer) {
              if (race->claim()) {
                trace::Entered entered(*run);
                request->reply.json(answer ? "true" : "false");
              }
              // Cancelling ends the wait early, so the timer stops holding the request. If this
              // runs before the wait has begun, it cancels nothing: the wait then lasts its full 8
              // s and fails to claim.
              boost::asio::post(timer->get_executor(), [timer] { timer->cancel(); });
            });
        boost::asio::post(timer->get_executor(), [request, race, timer, run] {
          // The handler holds the timer itself, which keeps it alive until it fires or is
          // cancelled. A cancelled wait arrives with an error set and must not reply.
          timer->async_wait([request, race, timer, run](const boost::system::error_code& error) {
            if (!error && race->claim()) {
              trace::Entered entered(*run);
              request->reply.json("false");
            }
          });
        });
      });
}

void list_workspace_folder_summaries_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Workspace registry summary task join error: ", encoded_reply<commands::list_workspace_folder_summaries_cmd, commands::encode_workspace_folder_summaries_reply>,
               FolderStoreState>(std::move(request));
}

void observe_folder_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Folder observe task failed: ", commands::observe_folder_cmd, FolderStoreAtState,
               commands::FolderIdArg>(std::move(request));
}

// Takes the same folder id as the observe call and no token, so the request itself doesn't say
// which earlier observe it releases.
void release_folder_observe_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Folder observe release task failed: ", commands::release_folder_observe_cmd, FolderStoreAtState,
               commands::FolderIdArg>(std::move(request));
}

// The whole request value is optional, so the handler must cope with a call that brings none.
void get_property_browser_projection_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Property Browser snapshot task join error: ", commands::get_property_browser_projection_cmd,
               FolderStoreState, Arg<std::optional<workspace::PropertyBrowserRequest>, "request">>(std::move(request));
}

void search_wiki_links_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Wiki-link search task join error: ", encoded_reply<commands::search_wiki_links_cmd, commands::encode_wiki_link_search_reply>, FolderStoreState,
               Arg<workspace::WikiLinkSearchRequest, "request">>(std::move(request));
}

void resolve_wiki_link_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Wiki-link resolution task join error: ", encoded_reply<commands::resolve_wiki_link_cmd, commands::encode_wiki_link_resolve_reply>, FolderStoreState,
               Arg<workspace::WikiLinkResolveRequest, "request">>(std::move(request));
}

void search_relation_targets_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Relation target search task join error: ", encoded_reply<commands::search_relation_targets_cmd, commands::encode_relation_target_search_reply>, FolderStoreState,
               Arg<workspace::RelationTargetSearchRequest, "request">>(std::move(request));
}

}  // namespace quorex::commands::bindings
