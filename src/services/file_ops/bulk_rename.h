#pragma once

// Carrying out a bulk rename: every item goes aside to a hidden name in its own folder,
// then each takes its destination, then the Folder Store follows; any failure puts back
// what was done.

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

BulkRenameBackendOutcome bulk_rename_paths(const std::vector<BulkRenamePath>& paths, const BulkRenameSteps& steps);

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

inline auto json_description(json::Tag<BulkRenamePath>) {
  return json::record<BulkRenamePath>("BulkRenamePath", json::required("source", &BulkRenamePath::source),
                                      json::required("destination", &BulkRenamePath::destination));
}

inline auto json_description(json::Tag<BulkRenamePhase>) {
  return json::names<BulkRenamePhase>({{BulkRenamePhase::validation, "validation"},
                                       {BulkRenamePhase::staging, "staging"},
                                       {BulkRenamePhase::commit, "commit"},
                                       {BulkRenamePhase::registry, "registry"},
                                       {BulkRenamePhase::rollback, "rollback"}});
}

inline auto json_description(json::Tag<BulkRenameRecoveryPath>) {
  return json::record<BulkRenameRecoveryPath>("BulkRenameRecoveryPath",
                                              json::required("originalPath", &BulkRenameRecoveryPath::original_path),
                                              json::optional("currentPath", &BulkRenameRecoveryPath::current_path),
                                              json::required("error", &BulkRenameRecoveryPath::error));
}

inline auto json_description(json::Tag<BulkRenameCommitted>) {
  return json::record<BulkRenameCommitted>("Committed", json::required("renamed", &BulkRenameCommitted::renamed));
}

inline auto json_description(json::Tag<BulkRenameFailed>) {
  return json::record<BulkRenameFailed>("Failed", json::required("message", &BulkRenameFailed::message),
                                        json::required("phase", &BulkRenameFailed::phase),
                                        json::required("recovery", &BulkRenameFailed::recovery));
}

inline auto json_description(json::Tag<BulkRenameBackendOutcome>) {
  return json::tagged<BulkRenameBackendOutcome>("BulkRenameBackendOutcome", "status", {"committed", "failed"});
}

}  // namespace quorex::services::file_ops
