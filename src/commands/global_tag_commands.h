/*
 * Declares the commands that list, store and retire global tags.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands/binding.h"
#include "folder_store/folder_store.h"
#include "workspace/model/requests.h"

namespace quorex::commands {

// Leaving include_retired out is the same as passing false.
Result<JsonText> list_global_tags_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                      std::optional<bool> include_retired);
// Takes the request by value because its strings are moved into the store's record; the answer is
// the tag as stored.
Result<JsonText> upsert_global_tag_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                       workspace::GlobalTagUpsertRequest request, std::uint64_t now_ms);
Status retire_global_tag_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string tag_id,
                             std::uint64_t now_ms);

}  // namespace quorex::commands
