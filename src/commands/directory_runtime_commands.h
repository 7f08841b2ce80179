#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/binding.h"
#include "core/result.h"
#include "services/directory_runtime/directory_runtime.h"
#include "services/files/listing_encoding.h"
#include "shell/app.h"

namespace quorex::shell {
class EventHub;
}

namespace quorex::commands {

using DirectoryRuntimeParam = std::shared_ptr<directory_runtime::DirectoryRuntimeState>;

// The form of a listing the call's Accept header asks for; never fails.
enum class ListingForm { Entries, Columns, Packed };
struct AcceptedListingForm {
  using type = ListingForm;
  static Result<ListingForm> read(const ArgumentItem& item) {
    const auto accept = item.request.headers.get("Accept");
    if (files::accepts_media_type(accept, files::kListingPackedMediaType)) return ListingForm::Packed;
    if (files::accepts_listing_columns(accept)) return ListingForm::Columns;
    return ListingForm::Entries;
  }
};

// The runtime's view of the application: its events, its run time and its Folder Store.
directory_runtime::RuntimeHost directory_runtime_host(shell::App& app);

// Makes each window whose last event connection closes give back its references.
void release_directories_when_channels_close(shell::EventHub& hub, shell::App& app);

// The calling window takes one reference on the folder with each open, watch_directory_cmd
// or forced re-open, and gives one back with each release or unwatch. The reply carries the
// entries in their columns form (as "entryColumns", with the "listingVersion" they are) when
// the call asked for it, or is the packed form, its header holding the other members; the
// window is then sent the folder's changes in the columns form. With `sort_by_property` and the
// Workspace Folder's `active_workspace_root`, those two forms also carry "sortRanks": the
// property and each entry's place by its stored values (`rank_paths`, the values read while the
// folder is listed), left out when that property is not ordered in the core or the Workspace
// cannot be read. Without `sort_by_property`, `restored_view` asks the same places by the
// property the view a pane restores is led by: the saved view of that id, else the first
// (the empty text: the pane chose none). With `only_if_workspace` (an open asked before the
// Workspace check has answered), an `active_workspace_root` that is not a folder bound to its
// Workspace data is answered null before any reference is taken: nothing is resolved or bound for it.
Result<JsonTextOrBytes> open_directory_cmd(std::reference_wrapper<shell::App> app, DirectoryRuntimeParam runtime,
                                           std::string path, std::optional<std::string> active_workspace_root,
                                           std::optional<bool> force, std::optional<std::string> sort_by_property,
                                           std::optional<std::string> restored_view,
                                           std::optional<bool> only_if_workspace, std::string window,
                                           ListingForm form);
Status release_directory_cmd(DirectoryRuntimeParam runtime, std::string path, std::string window);
Status watch_directory_cmd(std::reference_wrapper<shell::App> app, DirectoryRuntimeParam runtime, std::string path,
                           std::string window);
Status unwatch_directory_cmd(DirectoryRuntimeParam runtime, std::string path, std::string window);

}  // namespace quorex::commands
