/*
 * Renames a set of items in two moves each, through hidden names, so that items may take each
 * other's names. Each entry's current path and state are updated right after a successful move,
 * and the rollback relies on them to know what to undo. The journal is written ahead of the moves
 * it describes: before staging, once all items are at their destinations, and before a rollback
 * hides committed items again. Folder Store updates come last, and a failure there undoes the disk
 * moves first and the store paths after.
 */
#include "services/file_ops/bulk_rename.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <numeric>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/uuid.h"
#include "platform/file_ops.h"
#include "services/file_ops/bulk_rename_journal.h"
#include "services/file_ops/bulk_rename_staging.h"
#include "services/file_ops/path_text.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryNameAttempts = 100;

// None for a bare name such as "a", whose parent is empty, and for "/", which is its own parent.
std::optional<fs::path> parent_folder(const fs::path& path) {
  fs::path parent = path.parent_path();
  if (parent.empty() || parent == path) return std::nullopt;
  return parent;
}

// Uses lstat, so a symbolic link to a folder does not count as a folder; a path that cannot be
// examined does not either.
bool is_directory_entry(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root counts as a component: "/a/b" gives 3 and "/a" gives 2.
std::size_t component_count(const fs::path& path) {
  return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
}

BulkRenameFailed validation_failure(std::string message) {
  return BulkRenameFailed{std::move(message), BulkRenamePhase::validation, {}};
}

// A random name per run keeps bulk renames that share the journal folder from writing to the same
// file.
BulkRenameJournalFile journal_for(const BulkRenameSteps& steps) {
  if (!steps.journal_folder) return BulkRenameJournalFile({});
  return BulkRenameJournalFile(*steps.journal_folder / (Uuid::random_v4().to_string() + ".journal"));
}

// Flushes the renames made in the items' folders.
void sync_folders(const std::vector<BulkRenamePlanEntry>& entries) {
  std::vector<fs::path> done;
  for (const auto& entry : entries) {
    auto folder = parent_folder(entry.original_path);
    // Items that share a folder need one flush between them, so ten files of one folder cause a
    // single sync.
    if (!folder || std::find(done.begin(), done.end(), *folder) != done.end()) continue;
    done.push_back(*folder);
    (void)sync_directory(*folder);
  }
}

// Moves every item aside under names chosen (and journalled) before the first move; the
// message of the first failure, none when all are staged.
std::optional<std::string> stage_all(std::vector<BulkRenamePlanEntry>& entries, const BulkRenameSteps& steps,
                                     BulkRenameJournalFile& journal) {
  std::vector<fs::path> staged;
  // Nothing has moved while names are being chosen, so a failure in this loop leaves the rollback
  // no item to put back.
  for (std::size_t position = 0; position < entries.size(); ++position) {
    auto folder = parent_folder(entries[position].original_path);
    if (!folder) return fmt::format("Source path has no parent folder: {}", entries[position].source);
    auto temporary = reserve_temporary_rename_path(*folder, "bulk-rename", position);
    if (!temporary) return std::move(temporary).error();
    staged.push_back(std::move(*temporary));
  }
  // If the journal cannot be begun, the run stops here with every item still under its original
  // name.
  if (auto begun = journal.begin(entries, staged); !begun) return begun.error();
  for (std::size_t position = 0; position < entries.size(); ++position) {
    auto& entry = entries[position];
    if (auto error = steps.rename(entry.original_path, staged[position])) {
      return fmt::format("Could not stage {}: {}", entry.source, io_error_text(error));
    }
    // Recorded only after the rename succeeded; setting it earlier would make the rollback try to
    // restore an item that never left its place.
    entry.current_path = staged[position];
    entry.state = BulkRenameItemState::staged;
  }
  sync_folders(entries);
  return std::nullopt;
}

// Runs once every item is aside, which is what makes a swap possible: for a to b and b to a, both
// names are free by now. It stops at the first failure, leaving earlier items committed and the
// rest staged for the rollback to sort out by state.
std::optional<std::string> commit_all(std::vector<BulkRenamePlanEntry>& entries, const BulkRenameSteps& steps) {
  for (auto& entry : entries) {
    // Something else may have taken the name since planning; this gives that case its own message
    // before the rename is tried.
    if (path_entry_exists(entry.destination_path)) {
      return fmt::format("Destination became occupied before commit: {}", entry.destination);
    }
    if (auto error = steps.rename(entry.current_path, entry.destination_path)) {
      return fmt::format("Could not commit {}: {}", entry.destination, io_error_text(error));
    }
    entry.current_path = entry.destination_path;
    entry.state = BulkRenameItemState::committed;
  }
  return std::nullopt;
}

}  // namespace

BulkRenameSteps disk_bulk_rename_steps() {
  BulkRenameSteps steps;
  steps.rename = [](const fs::path& from, const fs::path& to) { return platform::error_code_of(platform::rename_no_replace(from, to)); };
  return steps;
}

BulkRenameBackendOutcome validate_bulk_rename_paths(const std::vector<BulkRenamePath>& paths) {
  auto plan = plan_bulk_rename(paths);
  if (!plan) return validation_failure(std::move(plan).error());
  return BulkRenameCommitted{paths};
}

// The existence check reserves nothing on disk, so the name is only free at the time of the check.
// Each attempt draws a new UUID, and after 100 taken names it fails instead of looping on.
Result<fs::path> reserve_temporary_rename_path(const fs::path& folder, std::string_view tag, std::size_t position) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    auto candidate =
        folder / fmt::format(".quorex-{}-{}-{}-{}", tag, Uuid::random_v4().to_string(), position, attempt);
    if (!path_entry_exists(candidate)) return candidate;
  }
  return fail(fmt::format("Could not reserve a temporary rename path in {}", path_text(folder)));
}

// Works in three passes: choose hidden names for committed items, move those items aside, then
// return all staged items to their original paths. A failure on one item is noted under its
// position and the others carry on, so as much as possible is restored.
BulkRenameFailed stage_bulk_rename_rollback(std::string message, BulkRenamePhase phase,
                                            std::vector<BulkRenamePlanEntry>& entries, const BulkRenameSteps& steps,
                                            BulkRenameJournalFile* journal) {
  std::map<std::size_t, std::string> failures;
  // Every hidden name is chosen, and journalled, before the first rename.
  std::vector<std::optional<fs::path>> aside(entries.size());
  for (std::size_t position = 0; position < entries.size(); ++position) {
    auto& entry = entries[position];
    // Staged items already sit under a hidden name and in-place items never moved, so only
    // committed ones need a name here.
    if (entry.state != BulkRenameItemState::committed) continue;
    auto folder = parent_folder(entry.original_path);
    if (!folder) {
      failures[position] = "Original path has no parent folder";
      continue;
    }
    auto temporary = reserve_temporary_rename_path(*folder, "bulk-rename-rollback", position);
    if (!temporary) {
      failures[position] = std::move(temporary).error();
      continue;
    }
    aside[position] = std::move(*temporary);
  }
  // Without a journal of the hidden names a crash could strand items under them.
  bool journalled = journal == nullptr || journal->rolling_back(aside).has_value();
  for (std::size_t position = 0; position < entries.size(); ++position) {
    auto& entry = entries[position];
    if (!aside[position]) continue;
    if (!journalled) {
      failures[position] = "Could not stage the renamed item for recovery: the bulk rename journal could not be written";
      continue;
    }
    // Committed items are hidden before any is restored because one may occupy another's original
    // path. After a swap of a and b, moving the first straight back to a would meet the second
    // item there.
    if (auto error = steps.rename(entry.current_path, *aside[position])) {
      failures[position] = fmt::format("Could not stage the renamed item for recovery: {}", io_error_text(error));
      continue;
    }
    entry.current_path = *aside[position];
    entry.state = BulkRenameItemState::staged;
  }
  for (std::size_t position = 0; position < entries.size(); ++position) {
    auto& entry = entries[position];
    // Takes in both the items just hidden and those that were staged but never committed.
    if (entry.state != BulkRenameItemState::staged || failures.contains(position)) continue;
    if (auto error = steps.rename(entry.current_path, entry.original_path)) {
      failures[position] = fmt::format("Could not restore the original path: {}", io_error_text(error));
      continue;
    }
    entry.current_path = entry.original_path;
    entry.state = BulkRenameItemState::in_place;
  }
  sync_folders(entries);
  if (journal != nullptr) journal->finish();
  BulkRenameFailed failed{std::move(message), phase, bulk_rename_recovery_entries(failures, entries)};
  // The message still tells what first went wrong, while the phase becomes rollback as soon as one
  // item needs recovery. With nothing to recover, the caller's phase stands.
  if (!failed.recovery.empty()) failed.phase = BulkRenamePhase::rollback;
  return failed;
}

// Takes `paths` by value and leaves it untouched until the end, where it is moved into the
// committed outcome. The plan's entries carry the progress from step to step, and each failure
// after planning goes through the same rollback.
BulkRenameBackendOutcome bulk_rename_paths(std::vector<BulkRenamePath> paths, const BulkRenameSteps& steps) {
  auto plan = plan_bulk_rename(paths);
  if (!plan) return validation_failure(std::move(plan).error());
  auto& entries = *plan;

  BulkRenameJournalFile journal = journal_for(steps);
  if (auto failure = stage_all(entries, steps, journal)) {
    return stage_bulk_rename_rollback(std::move(*failure), BulkRenamePhase::staging, entries, steps, &journal);
  }
  if (auto failure = commit_all(entries, steps)) {
    return stage_bulk_rename_rollback(std::move(*failure), BulkRenamePhase::commit, entries, steps, &journal);
  }
  // The moves are flushed before the journal records them as committed, so that the record does
  // not run ahead of the folders.
  sync_folders(entries);
  // Every item is at its destination: from here on a crash keeps the rename.
  if (!journal.committed()) journal.finish();

  if (steps.update_folder_store_paths) {
    // Deepest items first, so that a folder's own entry moves before its ancestors'.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // An item at "/a/b" (3 components) is handled before "/a" (2); items of equal depth keep the
    // request's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return component_count(entries[a].original_path) > component_count(entries[b].original_path);
    });
    // Positions the store has accepted, in the order of their updates, so that a later failure can
    // reverse exactly these.
    std::vector<std::size_t> updated;
    for (std::size_t position : order) {
      const auto& entry = entries[position];
      // Only a folder can hold registered folders; a file has nothing to relocate.
      if (!is_directory_entry(entry.destination_path)) continue;
      auto recorded = steps.update_folder_store_paths(entry.original_path, entry.destination_path);
      if (recorded) {
        updated.push_back(position);
        continue;
      }
      auto failed = stage_bulk_rename_rollback(
          fmt::format("Could not update Workspace Folder paths: {}", recorded.error()), BulkRenamePhase::registry,
          entries, steps, &journal);
      // The store must not keep paths the disk no longer has: items back in place take
      // their old store paths again, latest update first.
      for (auto it = updated.rbegin(); it != updated.rend(); ++it) {
        const auto& restored = entries[*it];
        // An item the rollback could not return is skipped, because its original path does not
        // hold it.
        if (restored.state != BulkRenameItemState::in_place) continue;
        (void)steps.update_folder_store_paths(restored.destination_path, restored.original_path);
      }
      return failed;
    }
  }
  // Reached when every folder is recorded or there is no store step; the journal has to last until
  // here because a store failure still needs it for the rollback.
  journal.finish();
  entries.clear();
  entries.shrink_to_fit();
  return BulkRenameCommitted{std::move(paths)};
}

Result<std::string> encode_bulk_rename_outcome_reply(const BulkRenameBackendOutcome& outcome) {
  return json::to_json(outcome);
}

}  // namespace quorex::services::file_ops
