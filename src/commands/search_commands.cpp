/*
 * Runs file searches and the scan for workspaces under the home folder, both of which can be
 * stopped from another call. A search is known by its generation and a scan by its scan id; each
 * is registered before the work starts and stays so until it ends.
 */
#include "commands/search_commands.h"

#include "folder_store/folder_registry.h"
#include "services/folder_scan/folder_scan.h"
#include "services/search/search_cancel.h"
#include "services/search/search_runner.h"
#include "services/search/workspace_discovery.h"

namespace quorex::commands {

Result<search::SearchFilesResult> search_files_cmd(std::shared_ptr<services::SearchCancelState> state,
                                                   std::shared_ptr<folder_store::FolderStore> store,
                                                   search::SearchQuery query, std::uint64_t generation) {
  // A refused registration returns before the guard below exists, so nothing is withdrawn for it.
  search::CancelFlag flag = QX_TRY(search::register_search_cancel_flag(*state, generation));
  // Declared after flag, which it refers to, so it is destroyed first and still sees a live flag;
  // it also covers the early return when listing the paths fails.
  struct Withdraw {
    services::SearchCancelState& state;
    std::uint64_t generation;
    const search::CancelFlag& flag;
    ~Withdraw() { (void)search::unregister_search_cancel_flag(state, generation, flag); }
  } withdraw{*state, generation, flag};
  auto paths = folder_store::list_structured_folder_paths(*store);
  if (!paths) return fail(paths.error().message());
  search::StructuredPaths structured(paths->begin(), paths->end());
  return search::run_search(query, flag, structured, store);
}

Status search_cancel_cmd(std::shared_ptr<services::SearchCancelState> state, std::uint64_t generation) {
  return search::cancel_search(*state, generation);
}

Result<std::vector<std::string>> discover_workspaces_under_home_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                   std::reference_wrapper<shell::App> app,
                                                                   std::string scan_id) {
  // The registration must stay in scope for the whole scan, which reads the cancel flag through
  // it.
  auto registration = QX_TRY(folder_scan::register_folder_scan(scan_id));
  return search::scan_home_for_workspaces(*store, app.get().events(), scan_id, *registration.flag());
}

}  // namespace quorex::commands
