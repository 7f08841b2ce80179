#pragma once

// Opening a bundle outside a workspace connection (checked, recovered, checked again) and
// building a new one in a staging directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/uuid.h"
#include "folder_store/profile_store_error.h"
#include "folder_store/structured/bundle_verification.h"
#include "json/json.h"

namespace quorex::folder_store::structured {

struct OpenedStructuredFolder {
  StructuredFolderDatabase bundle;
  StructuredFolderIntegrity integrity;
};

// Identity and root checks, a read-write connection, the integrity check (its page checks
// skipped for a bundle unchanged since it passed them), the resume of a pending presentation
// write and the adoption of a hand edit, then the state rows read again. Unfinished member note
// writes are left to the workspace runtime's connection, which settles them.
StructuredResult<OpenedStructuredFolder> open_structured_folder_database(const std::filesystem::path& root);

struct StructuredFolderCreation {
  std::vector<json::Value> saved_views;
  std::optional<std::string> display_name;
  std::filesystem::path staging_root;
  Uuid folder_id{};
  Uuid store_generation{};
  std::int64_t created_at_unix_ms = 0;
  std::optional<std::pair<bool, bool>> header;  // file hidden, page hidden
  std::filesystem::path final_root;
};

// Builds the bundle in `staging_root` and renames it to `final_root`; gives the presentation
// revision of the first write (0 when the first document is the default one).
ProfileResult<std::uint64_t> create_structured_folder_database(const StructuredFolderCreation& creation);

}  // namespace quorex::folder_store::structured
