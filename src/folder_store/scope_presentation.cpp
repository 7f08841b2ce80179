/*
 * Reads and edits the saved views and the column layout that sit among the extra members of a
 * folder's presentation document. The reads fetch those members through one helper, look up the
 * wanted one and answer it as compact JSON text. The edits share one template: inside a single
 * with_profile_store call it loads the stored list, lets a callback change it in memory and
 * commits the whole list back. A refusal by the callback ends the call ahead of the commit, so the
 * stored list stays as it was.
 */
#include "folder_store/scope_presentation.h"

#include <vector>

#include "folder_store/folder_presentation_commit.h"
#include "folder_store/folder_registry.h"
#include "folder_store/structured_location.h"
#include "json/json.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {

namespace {

tl::unexpected<ProfileStoreError> invalid(std::string message) {
  return tl::unexpected(ProfileStoreError::invalid(std::move(message)));
}

// The members of the folder's profile-held document other than its version, revision and
// header; none for a folder without one.
ProfileResult<std::optional<workspace::KeptMembers>> read_scope_members(ProfileStore& profile, std::string_view path) {
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
  // The kind is tested first, so profile_configured is dereferenced only for a folder the profile
  // configures.
  if (lookup.kind != FolderBindingKind::ProfileConfigured || !lookup.profile_configured->presentation_json) {
    return std::nullopt;
  }
  auto document = workspace::read_folder_presentation_document(*lookup.profile_configured->presentation_json);
  // A malformed document is an error rather than an absent one; otherwise an edit would start from
  // an empty list and commit it over the stored views.
  if (!document) return invalid("malformed Folder presentation: " + document.error());
  return std::move(document->unknown);
}

// The result points into `members`, so the map must outlive it and stay unchanged while it is
// used.
const json::Value* find_member(const workspace::KeptMembers& members, const char* key) {
  auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

// `context` goes straight in front of the serializer's message, so it has to bring its own colon
// and space.
ProfileResult<std::string> compact(const json::Value& value, const char* context) {
  auto text = json::to_json(value);
  if (!text) return invalid(std::string(context) + text.error());
  return std::move(*text);
}

// The stored list for a change: empty when there is none, refused (a plain message inside the
// store's result) when it is not an array.
ProfileResult<Result<std::vector<json::Value>>> stored_views(ProfileStore& profile, std::string_view path) {
  // `members` stays a local here because `views` points into it until the list has been decoded.
  auto members = QX_TRY(read_scope_members(profile, path));
  const json::Value* views = members ? find_member(*members, "savedViews") : nullptr;
  if (views == nullptr) return Result<std::vector<json::Value>>(std::vector<json::Value>{});
  auto list = json::from_value<std::vector<json::Value>>(*views);
  if (!list) return Result<std::vector<json::Value>>(fail("Parse views: " + list.error().display()));
  return Result<std::vector<json::Value>>(std::move(*list));
}

// Only a string id matches: a view with the number 5 as its id is not found by "5". Such views,
// and entries that are not objects, pass through both edits untouched.
bool has_id(const json::Value& view, std::string_view id) {
  if (!view.is_object()) return false;
  auto it = view.find("id");
  return it != view.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

}  // namespace

ProfileResult<std::optional<std::string>> read_scope_saved_views(const FolderStore& store, std::string_view path) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<std::optional<std::string>> {
    auto members = QX_TRY(read_scope_members(profile, path));
    const json::Value* views = members ? find_member(*members, "savedViews") : nullptr;
    // A list that is not an array reads as none here, while the edits refuse it, so a reader keeps
    // working where a writer must not overwrite.
    if (views == nullptr || !views->is_array() || views->empty()) return std::nullopt;
    return QX_TRY(compact(*views, "serialize saved views: "));
  });
}

ProfileResult<std::optional<std::string>> read_directory_column_layout(const FolderStore& store,
                                                                       std::string_view path) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<std::optional<std::string>> {
    auto members = QX_TRY(read_scope_members(profile, path));
    const json::Value* defaults = members ? find_member(*members, "folderDefaults") : nullptr;
    if (defaults == nullptr || !defaults->is_object()) return std::nullopt;
    auto layout = defaults->find("columnConfig");
    if (layout == defaults->end()) return std::nullopt;
    return QX_TRY(compact(*layout, "serialize column layout: "));
  });
}

namespace {

// Runs a read-change-commit in one hold of the Folder Store lock. Its own refusals are plain
// messages; the store's errors answer by their display text.
template <class Change>
Status change_views_locked(const FolderStore& store, std::string_view path, std::uint64_t now_ms, Change&& change) {
  // Carries a refusal out of the callback, which can return only store errors; the callback itself
  // then answers success.
  std::optional<std::string> refused;
  auto done = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    auto views = QX_TRY(stored_views(profile, path));
    if (!views) {
      refused = std::move(views).error();
      return {};
    }
    // The change works on the local list, so whatever it did before refusing is dropped with that
    // list.
    if (auto outcome = change(*views); !outcome) {
      refused = std::move(outcome).error();
      return {};
    }
    // The intent holds the full list after the change, not a difference, which is why the read has
    // to happen under the same hold.
    return commit_ordinary_folder_presentation(profile, path, presentation_intent::SavedViews{std::move(*views)},
                                               now_ms);
  });
  // The store's error is tested first and wins if both are set.
  if (!done) return fail(done.error().message());
  if (refused) return fail(std::move(*refused));
  return {};
}

}  // namespace

Status upsert_scope_saved_view(const FolderStore& store, std::string_view path, std::string_view view_json,
                               std::uint64_t now_ms) {
  return change_views_locked(store, path, now_ms, [&](std::vector<json::Value>& views) -> Status {
    // Parsed after the stored list has been read, so when both are malformed the answer is "Parse
    // views: ..." and not the view's own message.
    auto view = json::parse(view_json);
    if (!view) return fail("Invalid view JSON: " + view.error().display());
    // For a value that is not an object `id` is just the end iterator; the next line repeats the
    // object test before it dereferences `id`.
    auto id = view->is_object() ? view->find("id") : view->end();
    if (!view->is_object() || id == view->end() || !id->is_string()) return fail("View JSON must include id");
    const std::string key = id->get<std::string>();
    // Stops at the first match and replaces that view whole, merging no members. With stored ids
    // a, b, a, an update of a changes the first entry and leaves the third, while a delete of a
    // leaves just b.
    for (json::Value& existing : views) {
      if (has_id(existing, key)) {
        existing = std::move(*view);
        return {};
      }
    }
    views.push_back(std::move(*view));
    return {};
  });
}

Status delete_scope_saved_view(const FolderStore& store, std::string_view path, std::string_view view_id,
                               std::uint64_t now_ms) {
  return change_views_locked(store, path, now_ms, [&](std::vector<json::Value>& views) -> Status {
    const auto before = views.size();
    std::erase_if(views, [&](const json::Value& view) { return has_id(view, view_id); });
    // An unchanged size means nothing matched; failing here keeps an unknown id from causing a
    // commit of the same list.
    if (views.size() == before) return fail("View with ID '" + std::string(view_id) + "' not found");
    return {};
  });
}

}  // namespace quorex::folder_store
