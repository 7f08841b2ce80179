/*
 * Translates between a Structured Folder's presentation document and a WorkspaceSchema, and loads
 * and saves the schema through the Folder Store. Loading inspects the folder and converts what it
 * finds; saving inspects it again, merges the schema into that fresh document and commits it at
 * the revision just read. Keys outside the schema survive because the merge edits the existing
 * document instead of building a new one. The one piece of shared state is the save hook, guarded
 * by its mutex.
 */
#include "folder_store/workspace_data/workspace_schema.h"

#include <mutex>
#include <utility>

#include "folder_store/structured_presentation_access.h"
#include "json/record_writing.h"

namespace quorex::workspace {

namespace {

// Stamped on each schema built here; the document's own content is not consulted for it, and
// applying a schema does not write it back.
constexpr std::uint32_t kSchemaVersion = 15;

// Null covers both a missing key and a value that is not an object, so callers can probe a
// document of unknown shape. The pointer refers into `object` and must not be used after that
// object is changed.
const json::Value* member(const json::Value& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A value of the wrong type reads as absent: a numeric "name" gives no name rather than an error.
// The page, icon colour and saved views are stricter and fail the conversion when they do not
// decode.
std::optional<std::string> string_member(const json::Value* object, const char* key) {
  if (object == nullptr) return std::nullopt;
  const json::Value* value = member(*object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Sets `key` to the value, or removes it when there is none.
void put_member(json::Value& object, const char* key, std::optional<json::Value> value) {
  if (value) {
    object[key] = std::move(*value);
  } else {
    object.erase(key);
  }
}

std::optional<json::Value> string_value(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return json::Value(*text);
}

// An object member edited in place; removed from the document when nothing is left in it.
template <class Edit>
void edit_object_member(json::Value& document, const char* key, Edit&& edit) {
  const json::Value* current = member(document, key);
  // Works on a copy, since `current` points into the document that is about to change. A member
  // that is not an object is replaced by an empty one. With {"name": "A", "extra": 1} and no name
  // in the schema, "name" goes and "extra" keeps the member alive; without "extra" the whole
  // member is erased.
  json::Value object = current != nullptr && current->is_object() ? *current : json::Value::object();
  edit(object);
  if (object.empty()) {
    document.erase(key);
  } else {
    document[key] = std::move(object);
  }
}

}  // namespace

Result<WorkspaceSchema> workspace_schema_from_presentation(const Uuid& folder_id, const json::Value& document) {
  const json::Value* display = member(document, "folderDisplay");
  // From here a malformed member is treated like an absent one, which the lookups below accept as
  // null.
  if (display != nullptr && !display->is_object()) display = nullptr;
  const json::Value* page = member(document, "page");
  const json::Value* defaults = member(document, "folderDefaults");
  if (defaults != nullptr && !defaults->is_object()) defaults = nullptr;
  const json::Value* views = member(document, "savedViews");

  WorkspaceSchema schema;
  schema.version = kSchemaVersion;
  // An empty object means no page, the same as an absent one; a non-empty object has to decode or
  // the whole conversion fails.
  if (page != nullptr && page->is_object() && !page->empty()) {
    auto decoded = json::from_value<WorkspacePageConfig>(*page);
    if (!decoded) return fail("Invalid Structured Folder page presentation: " + decoded.error().display());
    schema.page = std::move(*decoded);
  }
  // Set even when folderDefaults is absent, in which case its three fields are empty. The values
  // are positional, and "groupByProperty" in the document is `groupBy` in the model.
  schema.defaultView = DefaultViewConfig{string_member(defaults, "sortBy"), string_member(defaults, "sortDirection"),
                                         string_member(defaults, "groupByProperty")};
  schema.workspaceId = folder_id.to_string();
  schema.name = string_member(display, "name");
  schema.icon = string_member(display, "icon");
  // A null colour is no colour.
  if (const json::Value* color = display != nullptr ? member(*display, "iconColor") : nullptr;
      color != nullptr && !color->is_null()) {
    auto decoded = json::from_value<OptionColor>(*color);
    if (!decoded) return fail("Invalid Structured Folder icon color: " + decoded.error().display());
    schema.iconColor = std::move(*decoded);
  }
  // Absent views leave the list empty; a null is handed to the decoder, unlike a null icon colour.
  if (views != nullptr) {
    auto decoded = json::from_value<std::vector<SavedWorkspaceView>>(*views);
    if (!decoded) return fail("Invalid Structured Folder saved views: " + decoded.error().display());
    schema.savedViews = std::move(*decoded);
  }
  return schema;
}

Result<json::Value> apply_workspace_schema(json::Value document, const WorkspaceSchema& schema) {
  if (!document.is_object()) return fail("Structured Folder presentation must be an object");
  edit_object_member(document, "folderDisplay", [&](json::Value& display) {
    put_member(display, "name", string_value(schema.name));
    put_member(display, "icon", string_value(schema.icon));
    put_member(display, "iconColor",
               schema.iconColor ? std::optional(json::to_json_value(*schema.iconColor)) : std::nullopt);
  });
  put_member(document, "page", schema.page ? std::optional(json::to_json_value(*schema.page)) : std::nullopt);
  edit_object_member(document, "folderDefaults", [&](json::Value& defaults) {
    // A schema without a default view erases the same three keys as a view whose fields are all
    // empty. The named `none` lets both branches bind to the reference without a copy.
    const DefaultViewConfig none;
    const DefaultViewConfig& view = schema.defaultView ? *schema.defaultView : none;
    put_member(defaults, "sortBy", string_value(view.sortBy));
    put_member(defaults, "sortDirection", string_value(view.sortDirection));
    put_member(defaults, "groupByProperty", string_value(view.groupBy));
  });
  // Written even when there are no views, as [], whereas an empty page or display member is
  // removed.
  json::Value views = json::Value::array();
  for (const SavedWorkspaceView& view : schema.savedViews) views.push_back(json::to_json_value(view));
  document["savedViews"] = std::move(views);
  return document;
}

Result<WorkspaceSchema> load_workspace_schema(const folder_store::FolderStore& store, std::string_view path) {
  auto read = folder_store::inspect_structured_folder(store, path);
  if (!read) return fail(read.error().message());
  return workspace_schema_from_presentation(read->folder_id, read->presentation);
}

namespace {

std::mutex save_hook_mutex;
std::function<void()> save_hook;

// The hook is copied under the lock and called after its release, so a hook that saves a schema or
// replaces the hook does not block on the mutex its own caller holds.
void run_save_hook() {
  std::function<void()> hook;
  {
    std::scoped_lock lock(save_hook_mutex);
    hook = save_hook;
  }
  if (hook) hook();
}

}  // namespace

void set_workspace_schema_save_hook(std::function<void()> hook) {
  std::scoped_lock lock(save_hook_mutex);
  save_hook = std::move(hook);
}

Status save_workspace_schema(const folder_store::FolderStore& store, std::string_view path,
                             const WorkspaceSchema& schema, std::uint64_t now_ms) {
  auto read = folder_store::inspect_structured_folder(store, path);
  if (!read) return fail(read.error().message());
  run_save_hook();
  // Only the presentation is moved out of `read`; its revision is a separate member and is still
  // needed by the commit below.
  json::Value document = QX_TRY(apply_workspace_schema(std::move(read->presentation), schema));
  auto committed =
      folder_store::commit_structured_presentation(store, path, read->presentation_revision, document, now_ms);
  if (!committed) return fail(committed.error().message());
  return {};
}

Status save_workspace_page_config(const folder_store::FolderStore& store, std::string_view path,
                                  const WorkspacePageConfig& page, std::uint64_t now_ms) {
  // The full schema is loaded first because a save writes all of its fields: one holding just the
  // page would erase the name, icon and defaults and empty the saved views.
  WorkspaceSchema schema = QX_TRY(load_workspace_schema(store, path));
  schema.page = page;
  return save_workspace_schema(store, path, schema, now_ms);
}

}  // namespace quorex::workspace
