/*
 * Lists, stores and retires global tags in the folder store, and writes the list and the stored
 * tag as JSON text. Tag IDs arrive as strings and are parsed before the store is called, so a
 * malformed one changes nothing.
 */
#include "commands/global_tag_commands.h"

#include "commands/folder_command.h"
#include "commands/reply_encoders.h"
#include "core/uuid.h"
#include "folder_store/global_tags.h"

namespace quorex::commands {

namespace {

// Gives both tag writers the same wording, with the parser's reason but not the rejected text.
Result<Uuid> parse_tag_id(std::string_view text) {
  auto parsed = parse_uuid(text);
  if (!parsed) return fail("Invalid tag ID: " + parsed.error());
  return *parsed;
}

}  // namespace

Result<JsonText> list_global_tags_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                      std::optional<bool> include_retired) {
  // An absent flag counts as false.
  auto tags = QX_TRY(store_answer(folder_store::list_global_tags(*store, include_retired.value_or(false))));
  return JsonText{QX_TRY(encode_global_tags_reply(std::move(tags)))};
}

Result<JsonText> upsert_global_tag_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                       workspace::GlobalTagUpsertRequest request, std::uint64_t now_ms) {
  Uuid tag_id = QX_TRY(parse_tag_id(request.tagId));
  // The profile's ID becomes part of the record below, so a failed read here ends the command
  // before the tag is written.
  auto profile = QX_TRY(store_answer(folder_store::read_profile_state(*store)));
  folder_store::GlobalTagUpsert upsert{tag_id, std::move(request.label), std::move(request.icon),
                                       std::move(request.colorJson), 1, profile.profile_id};
  auto stored = QX_TRY(store_answer(folder_store::upsert_global_tag(*store, upsert, now_ms)));
  // Built from what the store returned, since the request's strings were moved away above.
  return JsonText{QX_TRY(folder_store::serialize_global_tag(stored))};
}

Status retire_global_tag_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string tag_id,
                             std::uint64_t now_ms) {
  Uuid id = QX_TRY(parse_tag_id(tag_id));
  return store_answer(folder_store::retire_global_tag(*store, id, now_ms));
}

}  // namespace quorex::commands
