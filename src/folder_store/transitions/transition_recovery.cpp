#include "folder_store/transitions/transition_recovery.h"

#include <dirent.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/owned_dir.h"
#include "folder_store/structured/bundle_durability.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/transitions/bundle_tree.h"
#include "folder_store/transitions/transition_journal.h"
#include "folder_store/transitions/transition_steps.h"
#include "platform/trash.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

struct OpenRow {
  std::string operation_id;
  std::string kind;
  json::Value payload;
  std::int64_t created_at = 0;
  std::int64_t sequence = 0;
};

std::string text_member(const json::Value& payload, const char* key) {
  auto found = payload.find(key);
  return found != payload.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The folder a row belongs to: the copy's new Folder ID for Open as Copy.
std::string row_folder(const OpenRow& row) {
  return text_member(row.payload, row.kind == "open-as-copy" ? "newFolderId" : "folderId");
}

// Only the two places a bundle lives: a folder's ".quorex" or a Folder ID under the local root.
bool is_bundle_place(const fs::path& home, const fs::path& path) {
  if (!path.is_absolute()) return false;
  if (path.filename() == ".quorex") return true;
  return path.parent_path() == home / "workspaces" && parse_uuid(path.filename().native()).has_value() &&
         path.filename().native().size() == 36;
}

// The side directories of `target` with the given suffix.
std::vector<fs::path> side_directories(const fs::path& target, std::string_view suffix) {
  std::vector<fs::path> found;
  const fs::path parent = target.parent_path();
  OwnedDir dir(::opendir(parent.c_str()));
  if (!dir) return found;
  const std::string base = target.filename().native();
  while (const dirent* entry = ::readdir(dir.get())) {
    if (is_side_directory_name(entry->d_name, base, suffix)) found.push_back(parent / entry->d_name);
  }
  return found;
}

// Removes what `remove` names; false when something stayed.
bool remove_all_of(const std::vector<fs::path>& paths) {
  bool clean = true;
  for (const fs::path& path : paths) {
    remove_bundle_tree(path);
    if (entry_exists(path)) {
      transitions::log_warning("failed to delete a leftover of a folder transition: " + path.string());
      clean = false;
    }
  }
  return clean;
}

ProfileResult<bool> switch_committed(sqlite::Database& db, const OpenRow& row) {
  if (row.kind == "forget-workspace") {
    auto lifecycle = db.query_row<std::string>("SELECT lifecycle FROM folders WHERE folder_id = ?1", row_folder(row));
    if (!lifecycle) {
      if (lifecycle.error().is_no_rows()) return false;
      return tl::unexpected(ProfileStoreError::sqlite("failed to read Folder transition state", lifecycle.error()));
    }
    return std::get<0>(*lifecycle) == "retired";
  }
  auto bound = db.query_row<std::int64_t>("SELECT 1 FROM folder_bindings WHERE transition_operation_id = ?1",
                                          row.operation_id);
  if (!bound) {
    if (bound.error().is_no_rows()) return false;
    return tl::unexpected(ProfileStoreError::sqlite("failed to read Folder transition state", bound.error()));
  }
  return true;
}

ProfileResult<bool> followed(sqlite::Database& db, const OpenRow& row) {
  auto later = db.query_row<std::int64_t>(
      "SELECT 1 FROM folder_operations WHERE (created_at_unix_ms, rowid) > (?1, ?2)"
      " AND coalesce(json_extract(payload_json, '$.folderId'), json_extract(payload_json, '$.newFolderId')) = ?3"
      " LIMIT 1",
      row.created_at, row.sequence, row_folder(row));
  if (!later) {
    if (later.error().is_no_rows()) return false;
    return tl::unexpected(ProfileStoreError::sqlite("failed to read Folder transition state", later.error()));
  }
  return true;
}

// Whether `root` holds the bundle of the Folder ID `id`: the identity check, then its
// workspace_state row read over a read-only connection.
bool holds_bundle_of(const fs::path& root, std::string_view id) {
  if (id.empty() || !structured::check_structured_folder_identity(root)) return false;
  auto db = sqlite::Database::open(root / "metadata.db",
                                   {.read_only = true, .threading = sqlite::Threading::MultiThread});
  if (!db || !db->set_busy_timeout(std::chrono::seconds(5))) return false;
  auto row = db->query_row<std::string>("SELECT folder_id FROM workspace_state WHERE singleton = 1");
  return row && std::get<0>(*row) == id;
}

// A rename that lasts: the entry moved without replacing anything, and both folders flushed.
bool move_durably(const fs::path& from, const fs::path& to) {
  if (std::error_code moved = move_bundle_directory(from, to)) return false;
  return structured::sync_bundle_parents(from, to).has_value();
}

// Whether the source of a conversion, or a retired copy of it, holds the bundle.
bool source_stands(const fs::path& from, std::string_view id) {
  if (holds_bundle_of(from, id)) return true;
  for (const fs::path& retired : side_directories(from, ".retired-")) {
    if (holds_bundle_of(retired, id)) return true;
  }
  return false;
}

// The staged copies of a conversion's destination `to`. A copy is deleted only while another
// copy of the bundle stands. When the switch names the destination (or no source stands) and
// the destination is missing or fails the identity check, a staged copy that passes it is
// published in its place: a power loss that took back the publish rename loses nothing. A
// destination that fails the check is moved aside, never deleted.
bool settle_staged_copies(const fs::path& to, const fs::path& from, std::string_view id, bool committed) {
  if (!holds_bundle_of(to, id) && (committed || !source_stands(from, id))) {
    for (const fs::path& staged : side_directories(to, ".stage-")) {
      if (!holds_bundle_of(staged, id)) continue;
      if (entry_exists(to)) {
        const fs::path aside = side_directory(to, ".displaced-");
        if (!move_durably(to, aside)) {
          transitions::log_warning("failed to move aside a Structured Folder bundle that fails its check: " +
                                   to.string());
          return false;
        }
        transitions::log_warning("moved aside a Structured Folder bundle that fails its check: " + aside.string());
      }
      if (!move_durably(staged, to)) {
        transitions::log_warning("failed to publish a staged Structured Folder bundle: " + staged.string());
        return false;
      }
      break;
    }
  }
  const std::vector<fs::path> staged = side_directories(to, ".stage-");
  if (!staged.empty() && !holds_bundle_of(to, id) && !source_stands(from, id)) {
    transitions::log_warning("kept the staged copies of a Structured Folder bundle beside " + to.string());
    return false;
  }
  return remove_all_of(staged);
}

// The disk steps that finish (committed) or undo (not committed) one transition; false when
// something could not be done, so the row stays open for the next start.
bool settle_disk(const fs::path& home, const OpenRow& row, bool committed) {
  if (row.kind == "convert-storage") {
    const fs::path from = text_member(row.payload, "from");
    const fs::path to = text_member(row.payload, "to");
    const std::string id = text_member(row.payload, "folderId");
    if (!is_bundle_place(home, from) || !is_bundle_place(home, to)) return false;
    const bool clean = settle_staged_copies(to, from, id, committed);
    if (committed) {
      // The retired source goes only once the destination the profile names stands.
      if (!holds_bundle_of(to, id)) {
        transitions::log_warning("kept the retired Structured Folder bundle: its destination is missing: " +
                                 to.string());
        return false;
      }
      return remove_all_of(side_directories(from, ".retired-")) && clean;
    }
    if (entry_exists(from)) return clean;
    for (const fs::path& retired : side_directories(from, ".retired-")) {
      if (!structured::check_structured_folder_identity(retired)) continue;
      if (!move_durably(retired, from)) {
        transitions::log_warning("failed to move back a Structured Folder bundle: " + retired.string());
        return false;
      }
      return clean;
    }
    return clean;
  }
  if (row.kind == "remove-workspace-data") {
    const fs::path bundle = text_member(row.payload, "bundle");
    if (!is_bundle_place(home, bundle)) return false;
    if (!committed) return true;
    // The cleanup of missing Workspaces sends the bundle to the Trash rather than deleting it.
    const auto trash = row.payload.find("trash");
    if (trash != row.payload.end() && trash->is_boolean() && trash->get<bool>()) {
      if (!entry_exists(bundle)) return true;
      if (auto trashed = platform::move_to_trash(bundle); !trashed) {
        transitions::log_warning("failed to move the data of a removed Workspace Folder to the Trash: " +
                                 trashed.error());
        return false;
      }
      return true;
    }
    std::vector<fs::path> leftovers = side_directories(bundle, ".retired-");
    leftovers.push_back(bundle);
    return remove_all_of(leftovers);
  }
  if (row.kind == "promote-structured-local") {
    const std::string id = text_member(row.payload, "folderId");
    if (!parse_uuid(id) || text_member(row.payload, "bundleLocator") != "workspaces/" + id) return false;
    const fs::path destination = home / "workspaces" / id;
    std::vector<fs::path> leftovers;
    OwnedDir dir(::opendir((home / "workspaces").c_str()));
    const std::string prefix = "." + id + ".tmp-";
    while (dir) {
      const dirent* entry = ::readdir(dir.get());
      if (!entry) break;
      std::string_view name = entry->d_name;
      if (name.starts_with(prefix) && parse_uuid(name.substr(prefix.size()))) {
        leftovers.push_back(home / "workspaces" / std::string(name));
      }
    }
    if (!committed) {
      leftovers.push_back(destination);
      return remove_all_of(leftovers);
    }
    // The switch names the destination: a built bundle whose publish rename was lost takes its place.
    if (!holds_bundle_of(destination, id)) {
      for (const fs::path& built : leftovers) {
        if (!holds_bundle_of(built, id) || entry_exists(destination)) continue;
        if (!move_durably(built, destination)) {
          transitions::log_warning("failed to publish a built Structured Folder bundle: " + built.string());
          return false;
        }
        std::erase(leftovers, fs::path(built));  // a copy: `built` is one of the elements
        break;
      }
      if (!holds_bundle_of(destination, id)) {
        transitions::log_warning("kept the built copies of a promoted Structured Folder: " + destination.string());
        return false;
      }
    }
    return remove_all_of(leftovers);
  }
  return true;  // binding, forking and forgetting leave nothing to clean up
}

}  // namespace

ProfileResult<TransitionRecovery> settle_unfinished_folder_transitions(const FolderStore& store, std::uint64_t now) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<TransitionRecovery> {
    sqlite::Database& db = profile.connection;
    auto rows = QX_TRY(with_context(
        db.query_rows<std::string, std::string, std::string, std::int64_t, std::int64_t>(
            "SELECT operation_id, kind, payload_json, created_at_unix_ms, rowid FROM folder_operations"
            " WHERE terminal_state IS NULL ORDER BY created_at_unix_ms, rowid"),
        "failed to read unfinished Folder transitions"));
    TransitionRecovery recovery;
    for (auto& [operation_id, kind, payload_text, created_at, sequence] : rows) {
      OpenRow row{operation_id, kind, json::Value::parse(payload_text, nullptr, false), created_at, sequence};
      const auto operation = parse_uuid(operation_id);
      if (!operation || !row.payload.is_object()) {
        ++recovery.left_open;
        continue;
      }
      bool done = false;
      auto settled = [&]() -> ProfileResult<std::string> {
        if (QX_TRY(followed(db, row))) return std::string("failed");
        const bool committed = QX_TRY(switch_committed(db, row));
        if (!settle_disk(profile.home_path, row, committed)) {
          // Data the Trash refused stays its folder's Workspace data.
          auto previous = row.kind == "remove-workspace-data" ? transitions::read_replaced_binding(row.payload)
                                                               : std::nullopt;
          if (!committed || !previous || !entry_exists(text_member(row.payload, "bundle"))) return std::string();
          const std::int64_t at = QX_TRY(check_transition_timestamp(now));
          QX_TRY_VOID(transitions::undo_removal_switch(db, row_folder(row), *operation, *previous, at));
          return std::string("failed");
        }
        return std::string(committed ? "completed" : "failed");
      }();
      if (settled && !settled->empty()) {
        auto finalized = finalize_folder_transition_operation(db, *operation, *settled, now);
        if (finalized) {
          done = true;
          ++(*settled == "completed" ? recovery.completed : recovery.failed);
        } else {
          settled = tl::unexpected(std::move(finalized).error());
        }
      }
      if (!done) {
        ++recovery.left_open;
        transitions::log_warning("unfinished folder transition " + operation_id + " (" + kind + ") left open" +
                                 (settled ? std::string() : ": " + settled.error().message()));
      }
    }
    return recovery;
  });
}

}  // namespace quorex::folder_store
