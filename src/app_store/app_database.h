#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.h"
#include "core/sqlite/database.h"

namespace quorex::app_store {

inline constexpr std::int32_t kAppDbApplicationId = sqlite::application_id_from_tag("QXAD");
inline constexpr std::int32_t kAppDbSchemaVersion = 1;

// Creates data/app.db afresh (never over anything at the path) and returns it open and
// verified. A failure after the file was reserved removes it and its -wal and -shm files.
Result<sqlite::Database> create_app_db(const std::filesystem::path& path);

// Opens an existing app.db and verifies it; a failure leaves the file untouched.
Result<sqlite::Database> open_app_db(const std::filesystem::path& path);

// open_app_db when the path is a regular file, else create_app_db.
Result<sqlite::Database> open_or_create_app_db(const std::filesystem::path& path);

// Application id QXAD, user version 1 and schema checkpoint 1.
Status verify_app_db(sqlite::Database& db);

}  // namespace quorex::app_store
