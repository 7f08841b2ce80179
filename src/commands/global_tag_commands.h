#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands/binding.h"
#include "folder_store/folder_store.h"
#include "json/record.h"

namespace quorex::commands {

// The interface's tag definition; the colour is the JSON text of an option colour.
struct GlobalTagUpsertRequest {
  std::string tag_id;
  std::string label;
  std::optional<std::string> icon;
  std::optional<std::string> color_json;
};

inline auto json_description(json::Tag<GlobalTagUpsertRequest>) {
  return json::record<GlobalTagUpsertRequest>(
      "GlobalTagUpsertRequest", json::required("tagId", &GlobalTagUpsertRequest::tag_id),
      json::required("label", &GlobalTagUpsertRequest::label),
      json::optional("icon", &GlobalTagUpsertRequest::icon),
      json::optional("colorJson", &GlobalTagUpsertRequest::color_json));
}

Result<JsonText> list_global_tags_cmd(std::shared_ptr<folder_store::FolderStore> store, bool include_retired);
Result<JsonText> upsert_global_tag_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                       GlobalTagUpsertRequest request, std::uint64_t now_ms);
Status retire_global_tag_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string tag_id,
                             std::uint64_t now_ms);

}  // namespace quorex::commands
