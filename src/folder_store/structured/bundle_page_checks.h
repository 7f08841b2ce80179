#pragma once

// The integrity check of a bundle in its two parts, and running the costly part at most once
// per connection, outside the Folder Store lock, for a bundle that changed since it last passed.

#include <filesystem>
#include <functional>
#include <optional>

#include "folder_store/structured/bundle_verification.h"
#include "folder_store/verified_bundles.h"

namespace quorex::folder_store::structured {

// The part of check_structured_folder_integrity that reads every page: SQLite's quick_check and
// foreign_key_check.
StructuredResult<void> check_structured_folder_pages(sqlite::Database& db);
// The rest, which reads only the schema and the singleton rows.
StructuredResult<StructuredFolderIntegrity> check_structured_folder_state(sqlite::Database& db);

// True when the pages of the bundle at `root` passed those checks on a connection that closed
// before the bundle's stamp was taken, and the bundle is unchanged since (its files, header,
// log and commit revision). open_structured_folder_database skips the page checks then.
bool structured_folder_pages_hold(const std::filesystem::path& root);

// The stamp the pages of the bundle at `root` passed the checks under, while the bundle still
// reads so; none otherwise. `open` as for read_bundle_stamp.
std::optional<BundleStamp> held_structured_folder_pages(const std::filesystem::path& root,
                                                        sqlite::Database* open = nullptr);

// The bundle's stamp just ahead of a write of this process to it (`open` as for read_bundle_stamp),
// for carry_structured_folder_pages once the write committed. Read whether or not passed checks
// hold now: checks recorded at this stamp while the write runs (a page check that ends meanwhile)
// then follow the write as well as those recorded before it began.
std::optional<BundleStamp> stamp_ahead_of_write(const std::filesystem::path& root, sqlite::Database* open = nullptr);

// After this process committed to the bundle at `root` on its own connection, `before` being its
// stamp just ahead of the commit: checks recorded at that stamp follow the commit, so the next open
// does not read every page again. Nothing changes when the record reads otherwise (it moved on, or
// the bundle had changed outside).
void carry_structured_folder_pages(const std::filesystem::path& root, const BundleStamp& before,
                                   sqlite::Database* open = nullptr);

// For callers about to take the Folder Store lock: unless the pages hold, checks them on a
// read-only connection and, once it closed, remembers the bundle's stamp. A failure is not
// reported: the open that follows runs the checks itself and answers with its own message.
void preverify_structured_folder_pages(const std::filesystem::path& root);

// Test hook: called before each quick_check of a bundle. Tests only; an empty function removes it.
void set_structured_quick_check_hook(std::function<void()> hook);

}  // namespace quorex::folder_store::structured
