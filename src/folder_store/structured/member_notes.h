#pragma once

// Member notes: `notes/<member id>.md` in the bundle, written through a staged sibling and two
// transactions journalled as a "member-note-write" operation.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/structured/change_set.h"
#include "folder_store/structured/structured_error.h"

namespace quorex::folder_store::structured {

// Writes the note, or deletes it when the content is absent or empty. An unfinished earlier
// write of the same member is settled first.
StructuredResult<StructuredChangeSet> write_member_note(sqlite::Database& db, const std::filesystem::path& bundle_root,
                                                        const Uuid& member_id,
                                                        const std::optional<std::string>& content,
                                                        std::int64_t commit_time_ms);

// The member's content revision; 0 when it has no observation.
StructuredResult<std::uint64_t> read_member_note_revision(sqlite::Database& db, const Uuid& member_id);

// Ends every unfinished note write: finalized when the note file holds its target bytes (or,
// for a delete, is gone), else abandoned with its staged file removed.
StructuredResult<void> settle_unfinished_note_writes(sqlite::Database& db, const std::filesystem::path& bundle_root,
                                                     std::int64_t now_ms);

}  // namespace quorex::folder_store::structured
