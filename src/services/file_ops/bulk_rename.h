#pragma once

// Carrying out a bulk rename: every item goes aside to a hidden name in its own folder,
// then each takes its destination, then the Folder Store follows; any failure puts back
// what was done.

#include <concepts>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "services/file_ops/bulk_rename_plan.h"

namespace quorex::services::file_ops {

enum class BulkRenamePhase { validation, staging, commit, registry, rollback };

// One item the rollback could not put back.
struct BulkRenameRecoveryPath {
  std::string original_path;
  std::optional<std::string> current_path;  // none when nothing is at its last known path
  std::string error;
};

struct BulkRenameCommitted {
  std::vector<BulkRenamePath> renamed;  // the request as given
};

struct BulkRenameFailed {
  std::string message;
  BulkRenamePhase phase = BulkRenamePhase::validation;
  std::vector<BulkRenameRecoveryPath> recovery;
};

using BulkRenameBackendOutcome = std::variant<BulkRenameCommitted, BulkRenameFailed>;

// The moves and the Folder Store step, replaceable so that failures can be injected.
struct BulkRenameSteps {
  // Renames without replacing; an empty code is success.
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  // Tells the Folder Store that a folder moved; absent when there is no store to tell.
  std::function<Status(const std::filesystem::path& from, const std::filesystem::path& to)> update_folder_store_paths;
  // Where the rename's journal is kept while it runs; none keeps no journal.
  std::optional<std::filesystem::path> journal_folder;
};

// The real renames (never replacing), without a Folder Store.
BulkRenameSteps disk_bulk_rename_steps();

// The committed form with the request unchanged, or the first broken rule as a failed
// outcome of phase "validation". Touches nothing.
BulkRenameBackendOutcome validate_bulk_rename_paths(const std::vector<BulkRenamePath>& paths);

// The first free ".quorex-{tag}-{uuid}-{position}-{attempt}" path in `folder`.
Result<std::filesystem::path> reserve_temporary_rename_path(const std::filesystem::path& folder, std::string_view tag,
                                                            std::size_t position);

// The committed outcome keeps `paths` itself: a caller that hands them over holds no copy.
BulkRenameBackendOutcome bulk_rename_paths(std::vector<BulkRenamePath> paths, const BulkRenameSteps& steps);

class BulkRenameJournalFile;

// Undoes the moves recorded in `entries` and answers the failed outcome. With a journal, the
// rollback's hidden names are journalled before its first rename, and the journal goes at
// the end.
BulkRenameFailed stage_bulk_rename_rollback(std::string message, BulkRenamePhase phase,
                                            std::vector<BulkRenamePlanEntry>& entries, const BulkRenameSteps& steps,
                                            BulkRenameJournalFile* journal = nullptr);

// The reply text of either form.
Result<std::string> encode_bulk_rename_outcome_reply(const BulkRenameBackendOutcome& outcome);

}  // namespace quorex::services::file_ops

namespace quorex::services::file_ops {

template <std::same_as<BulkRenamePath> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("BulkRenamePath", json::required("source", &T::source),
                         json::required("destination", &T::destination));
}

template <std::same_as<BulkRenamePhase> T>
auto json_description(json::Tag<T>) {
  return json::names<T>({{T::validation, "validation"},
                         {T::staging, "staging"},
                         {T::commit, "commit"},
                         {T::registry, "registry"},
                         {T::rollback, "rollback"}});
}

template <std::same_as<BulkRenameRecoveryPath> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("BulkRenameRecoveryPath", json::required("originalPath", &T::original_path),
                         json::optional("currentPath", &T::current_path), json::required("error", &T::error));
}

template <std::same_as<BulkRenameCommitted> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Committed", json::required("renamed", &T::renamed));
}

template <std::same_as<BulkRenameFailed> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Failed", json::required("message", &T::message), json::required("phase", &T::phase),
                         json::required("recovery", &T::recovery));
}

template <std::same_as<BulkRenameBackendOutcome> T>
auto json_description(json::Tag<T>) {
  return json::tagged<T>("BulkRenameBackendOutcome", "status", {"committed", "failed"});
}

}  // namespace quorex::services::file_ops
