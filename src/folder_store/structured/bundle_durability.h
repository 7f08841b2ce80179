#pragma once

// Making a bundle directory's rename durable: both parent folders flushed after it, so that a
// profile switch committed afterwards never names a bundle that a power loss takes back.

#include <filesystem>
#include <functional>

#include "folder_store/structured/structured_error.h"

namespace quorex::folder_store::structured {

// Flushes the entries of the folders holding `from` and `to` (once when they are the same).
StructuredResult<void> sync_bundle_parents(const std::filesystem::path& from, const std::filesystem::path& to);

// Test hook: called with each folder as it is flushed. Tests only; an empty function removes it.
void set_bundle_parent_sync_hook(std::function<void(const std::filesystem::path& folder)> hook);

}  // namespace quorex::folder_store::structured
