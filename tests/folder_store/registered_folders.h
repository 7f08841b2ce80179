/*
 * Lets tests put a folder into a profile store by inserting its rows directly, and read its
 * current location back. Registration needs three rows in foreign key order: the folder, its
 * location, then its binding. Both directions go through with_profile_store. Registration reports
 * errors as test failures, while the lookups turn them into an empty answer.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "core/uuid.h"
#include "folder_store/folder_store.h"

namespace quorex::testing {

// Registers `path` (as given, not canonicalised) as an active folder with a current location,
// bound as a local Structured Folder unless `authority` says otherwise. Answers its Folder ID.
inline std::string register_folder(const folder_store::FolderStore& store, const std::string& path,
                                   const std::string& authority = "structured-local",
                                   std::optional<std::string> display = std::nullopt,
                                   std::optional<Uuid> folder_id = std::nullopt,
                                   std::optional<Uuid> generation = std::nullopt,
                                   std::optional<std::string> locator = std::nullopt) {
  std::string id = folder_id.value_or(Uuid::random_v4()).to_string();
  auto done = folder_store::with_profile_store(store, [&](folder_store::ProfileStore& profile)
                                                          -> folder_store::ProfileResult<void> {
    auto& db = profile.connection;
    // Any authority other than 'profile-configured' counts as structured and so gets a locator and
    // a generation.
    bool structured = authority != "profile-configured";
    // Each and_then step runs only if the one before it succeeded, so ok carries the first error.
    // Naming the columns here lets developer_hidden take its default; the two inserts that follow
    // are positional and must supply a value for each column.
    auto ok = db.run("INSERT INTO folders (folder_id, lifecycle, entity_revision, created_at_unix_ms,"
                     " updated_at_unix_ms) VALUES (?1, 'active', 1, 10, 10)",
                     id)
                  .and_then([&](auto) {
                    return db.run("INSERT INTO folder_locations VALUES (?1, ?2, ?3, ?4, NULL, NULL, 'current',"
                                  " 'available', 10, 10)",
                                  Uuid::random_v4().to_string(), id, path, display.value_or(path));
                  })
                  .and_then([&](auto) {
                    // With no locator given, 'structured-portable' gets ".quorex" and other
                    // structured authorities get "workspaces/" plus the folder id.
                    // 'profile-configured' stores NULL for both locator and generation.
                    return db.run("INSERT INTO folder_bindings VALUES (?1, ?2, ?3, ?4, NULL)", id, authority,
                                  structured ? std::optional<std::string>(locator.value_or(
                                                   authority == "structured-portable" ? ".quorex" : "workspaces/" + id))
                                             : std::nullopt,
                                  structured ? std::optional<std::string>(
                                                   generation.value_or(Uuid::random_v4()).to_string())
                                             : std::nullopt);
                  });
    if (!ok) ADD_FAILURE() << ok.error().message;
    // Insert errors were recorded just above, so the check after the call is left to report
    // trouble with the store itself.
    return {};
  });
  if (!done) ADD_FAILURE() << done.error().message();
  return id;
}

// The current location of a folder, or none.
inline std::optional<std::tuple<std::string, std::string>> current_location(const folder_store::FolderStore& store,
                                                                            const std::string& folder_id) {
  // Two layers come back: the result says whether the store could be used, and the optional inside
  // it whether a current location was found.
  auto row = folder_store::with_profile_store(store, [&](folder_store::ProfileStore& profile)
                                                         -> folder_store::ProfileResult<
                                                             std::optional<std::tuple<std::string, std::string>>> {
    auto found = profile.connection.query_row<std::string, std::string>(
        "SELECT normalized_path, display_path FROM folder_locations WHERE folder_id = ?1 AND location_state = "
        "'current'",
        folder_id);
    // A folder without a current location and a query that fails both read as none.
    if (!found) return std::nullopt;
    return *found;
  });
  return row ? *row : std::nullopt;
}

inline std::optional<std::string> current_path(const folder_store::FolderStore& store, const std::string& folder_id) {
  auto location = current_location(store, folder_id);
  if (!location) return std::nullopt;
  // The first element is the normalized path, not the one kept for display.
  return std::get<0>(*location);
}

}  // namespace quorex::testing
