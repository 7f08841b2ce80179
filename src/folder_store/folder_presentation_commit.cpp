/*
 * Reads and changes a folder's presentation, which is kept either as a JSON document in the
 * profile database or in a Structured Folder's bundle. A commit resolves the path, looks up its
 * binding and goes to the profile or the bundle routine. Both answer an empty optional when the
 * change is already in place, and otherwise compare the caller's expected revision with the stored
 * one before they write. Callers that hold no revision go through a read-and-commit loop that
 * tries again once after a conflict.
 */
#include "folder_store/folder_presentation_commit.h"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/sqlite/transaction.h"
#include "folder_store/bundle_preverification.h"
#include "folder_store/folder_registry.h"
#include "folder_store/singleton_reads.h"
#include "folder_store/structured/presentation_document.h"
#include "folder_store/structured/presentation_write.h"
#include "folder_store/structured_location.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;
namespace intent = presentation_intent;
using workspace::FolderChangeSet;
using workspace::FolderHeaderMode;
using workspace::FolderPresentationDocument;
using workspace::FolderStoreCommit;
using workspace::FolderStoreSnapshot;

namespace {

// Largest value of a signed 64-bit SQLite integer, held unsigned so that unsigned times and
// revisions compare with it without a cast.
constexpr std::uint64_t kSqliteMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
using CommitResult = ProfileResult<std::optional<FolderStoreCommit>>;

tl::unexpected<ProfileStoreError> invalid(std::string message) {
  return tl::unexpected(ProfileStoreError::invalid(std::move(message)));
}

// Returns a view into the caller's text, not a copy, so it lasts only as long as that text. With
// one blank on each side of [] the first kept index is 1 and the last is 2, giving a length of 2 -
// 1 + 1 = 2. Text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A new document is version 1 at revision 0.
struct ProfilePresentation {
  std::uint64_t revision = 0;
  FolderPresentationDocument document{.documentVersion = 1, .presentationRevision = 0, .folderHeader = {}, .unknown = {}};
};

// The stored document and its revision, or the new document at revision 0.
ProfileResult<ProfilePresentation> stored_presentation(const ProfileConfiguredBinding& binding) {
  if (!binding.presentation_json) return ProfilePresentation{};
  auto document = workspace::read_folder_presentation_document(*binding.presentation_json);
  if (!document) return invalid("malformed Folder presentation: " + document.error());
  return ProfilePresentation{static_cast<std::uint64_t>(binding.presentation_revision.value_or(0)),
                             std::move(*document)};
}

// Returns a reference, so the same choice of flag serves for testing and for setting. The overload
// below does this for the bundle's header type; the two must map modes alike.
bool& header_flag(workspace::FolderHeaderPresentation& header, FolderHeaderMode mode) {
  return mode == FolderHeaderMode::File ? header.fileHidden : header.pageHidden;
}

bool& header_flag(structured::StructuredFolderHeaderPresentation& header, FolderHeaderMode mode) {
  return mode == FolderHeaderMode::File ? header.fileHidden : header.pageHidden;
}

// Gives null for an absent key. The pointer leads into the map, so it must not be used after that
// entry is erased.
const json::Value* member_of(const workspace::KeptMembers& members, const std::string& key) {
  auto found = members.find(key);
  return found == members.end() ? nullptr : &found->second;
}

// Tells whether the document already holds what the change asks for, in which case no revision is
// spent. Absent saved views equal an empty list, and a cleared layout equals an absent
// columnConfig, matching the way apply_intent removes keys instead of storing empty values.
bool changes_nothing(const FolderPresentationDocument& document, const FolderPresentationIntent& change) {
  if (const auto* header = std::get_if<intent::HeaderHidden>(&change)) {
    // header_flag needs a header it may write to, so a copy is used and the const document stays
    // as it is.
    auto copy = document.folderHeader;
    return header_flag(copy, header->mode) == header->hidden;
  }
  if (const auto* views = std::get_if<intent::SavedViews>(&change)) {
    const json::Value* stored = member_of(document.unknown, "savedViews");
    if (stored == nullptr || !stored->is_array()) return views->views.empty();
    return *stored == json::Value(views->views);
  }
  const auto& layout = std::get<intent::ColumnLayout>(change);
  auto parsed = parse_column_layout(layout.json);
  std::optional<json::Value> value = parsed ? std::move(*parsed) : std::nullopt;
  const json::Value* defaults = member_of(document.unknown, "folderDefaults");
  const json::Value* column = nullptr;
  if (defaults != nullptr && defaults->is_object()) {
    auto found = defaults->find("columnConfig");
    if (found != defaults->end()) column = &*found;
  }
  if (!value) return column == nullptr;
  return column != nullptr && *column == *value;
}

// Tells whether the change asks for no more than a folder without a document already has: a shown
// header, no saved views or no column layout. commit_in_profile uses it so that such a request
// does not register a folder.
bool restores_defaults(const FolderPresentationIntent& change) {
  if (const auto* header = std::get_if<intent::HeaderHidden>(&change)) return !header->hidden;
  if (const auto* views = std::get_if<intent::SavedViews>(&change)) return views->views.empty();
  auto parsed = parse_column_layout(std::get<intent::ColumnLayout>(change).json);
  // Text that does not parse answers false, so for a folder without a binding the commit goes on
  // to apply_intent, which returns the parse error.
  return parsed && !*parsed;
}

// Changes the document in memory only; storing it and raising its revision are left to
// commit_in_profile. The intent is taken by value because saved views are moved out of it.
ProfileResult<void> apply_intent(FolderPresentationDocument& document, FolderPresentationIntent change) {
  if (auto* header = std::get_if<intent::HeaderHidden>(&change)) {
    header_flag(document.folderHeader, header->mode) = header->hidden;
    return {};
  }
  if (auto* views = std::get_if<intent::SavedViews>(&change)) {
    if (views->views.empty()) {
      document.unknown.erase("savedViews");
    } else {
      document.unknown["savedViews"] = json::Value(std::move(views->views));
    }
    return {};
  }
  std::optional<json::Value> value = QX_TRY(parse_column_layout(std::get<intent::ColumnLayout>(change).json));
  auto defaults = document.unknown.find("folderDefaults");
  if (!value) {
    if (defaults != document.unknown.end() && defaults->second.is_object()) {
      defaults->second.erase("columnConfig");
      // A folderDefaults that held only columnConfig is now empty and goes as well; one with other
      // members keeps them.
      if (defaults->second.empty()) document.unknown.erase(defaults);
    }
    return {};
  }
  if (defaults == document.unknown.end()) {
    defaults = document.unknown.emplace("folderDefaults", json::Value::object()).first;
  }
  // A stored folderDefaults of another JSON type is refused, not overwritten, so its content is
  // not lost.
  if (!defaults->second.is_object()) return invalid("folderDefaults must be an object");
  defaults->second["columnConfig"] = std::move(*value);
  return {};
}

// Commits to the profile database; without a binding it also registers the folder. The order of
// the early tests decides the answer: a bound folder that already has the wanted state gives an
// empty result even if the expected revision is out of date, since that test comes before the
// conflict test.
CommitResult commit_in_profile(ProfileStore& profile, const ResolvedFolderPath& path,
                               const std::optional<ProfileConfiguredBinding>& binding, std::uint64_t expected_revision,
                               FolderPresentationIntent change, std::uint64_t now_ms) {
  ProfilePresentation current;
  if (binding) {
    current = QX_TRY(stored_presentation(*binding));
    if (changes_nothing(current.document, change)) return std::nullopt;
  }
  // A folder with no stored document is at revision 0, so its first commit must expect 0. With 4
  // stored and 3 expected, the error carries both numbers, expected first.
  if (expected_revision != current.revision) {
    return tl::unexpected(ProfileStoreError{ProfileStoreError::PresentationRevisionConflict{expected_revision,
                                                                                           current.revision}});
  }
  // Placed after the revision test, so a caller expecting anything but 0 for an unregistered
  // folder gets the conflict, even when asking for defaults.
  if (!binding && restores_defaults(change)) return std::nullopt;

  auto& db = profile.connection;
  auto tx = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Folder commit"));
  if (now_ms > kSqliteMax) return invalid("Folder commit timestamp exceeds SQLite range");
  const auto now = static_cast<std::int64_t>(now_ms);
  FolderPresentationDocument document = std::move(current.document);
  const Uuid folder_id = binding ? binding->folder_id : Uuid::random_v4();
  QX_TRY_VOID(apply_intent(document, std::move(change)));

  // The new revision must still fit the signed column it is cast to below, so the largest value
  // cannot be raised any further.
  if (current.revision >= kSqliteMax) return invalid("presentation revision overflow");
  const std::uint64_t revision = current.revision + 1;
  document.presentationRevision = revision;
  // The 0 for an unbound folder is never written: its INSERT sets entity_revision to 1 itself, and
  // only the UPDATE for a bound folder uses this value plus one.
  const std::int64_t entity_revision = binding ? binding->entity_revision : 0;
  if (entity_revision == std::numeric_limits<std::int64_t>::max()) return invalid("Folder revision overflow");

  auto [commit_revision] = QX_TRY(with_context(
      db.query_row<std::int64_t>("SELECT commit_revision FROM profile_state WHERE singleton = 1"),
      "failed to read profile commit revision"));
  if (commit_revision < 0 || commit_revision == std::numeric_limits<std::int64_t>::max()) {
    return invalid("profile commit revision overflow");
  }

  const std::string id = folder_id.to_string();
  // An unbound folder gets its three rows here: the folder itself, its current location and a
  // profile-configured binding. All use the id drawn above, and the folder row goes in first
  // because the others refer to it.
  if (!binding) {
    constexpr const char* kMaterialize = "failed to materialize Configured Folder";
    QX_TRY(with_context(db.run("INSERT INTO folders (folder_id, lifecycle, entity_revision, created_at_unix_ms,"
                               " updated_at_unix_ms) VALUES (?1, 'active', 1, ?2, ?2)",
                               id, now),
                        kMaterialize));
    QX_TRY(with_context(
        db.run("INSERT INTO folder_locations (location_id, folder_id, normalized_path, display_path,"
               " location_state, availability, first_observed_at_unix_ms, last_observed_at_unix_ms)"
               " VALUES (?1, ?2, ?3, ?4, 'current', 'available', ?5, ?5)",
               Uuid::random_v4().to_string(), id, path.normalized_path, path.display_path, now),
        kMaterialize));
    QX_TRY(with_context(db.run("INSERT INTO folder_bindings (folder_id, authority_kind) VALUES (?1, "
                               "'profile-configured')",
                               id),
                        kMaterialize));
  } else {
    QX_TRY(with_context(db.run("UPDATE folders SET entity_revision = ?2,"
                               " updated_at_unix_ms = max(updated_at_unix_ms, ?3) WHERE folder_id = ?1",
                               id, entity_revision + 1, now),
                        "failed to advance Folder revision"));
  }

  // Encoded only after presentationRevision was set, so the number inside the JSON and the one in
  // the presentation_revision column agree.
  std::string text = workspace::encode_folder_presentation_document(document);
  // Keeps one row per folder: the first commit inserts it, and later ones replace its content
  // through the conflict on folder_id, without letting the update time go back.
  QX_TRY(with_context(
      db.run("INSERT INTO folder_presentations (folder_id, presentation_revision, format_version, presentation_json,"
             " updated_at_unix_ms) VALUES (?1, ?2, 1, ?3, ?4) ON CONFLICT (folder_id) DO UPDATE SET"
             " presentation_revision = excluded.presentation_revision, format_version = excluded.format_version,"
             " presentation_json = excluded.presentation_json,"
             " updated_at_unix_ms = max(updated_at_unix_ms, excluded.updated_at_unix_ms)",
             id, static_cast<std::int64_t>(revision), text, now),
      "failed to write Folder presentation"));
  QX_TRY(with_context(db.run("UPDATE profile_state SET commit_revision = ?1,"
                             " updated_at_unix_ms = max(updated_at_unix_ms, ?2) WHERE singleton = 1",
                             commit_revision + 1, now),
                      "failed to advance profile revision"));
  // The ids for the answer are read and parsed before the commit, so a malformed one stops the
  // change while it can still be dropped. Parsed afterwards, it would report failure for a change
  // already saved.
  ProfileIdentity identity =
      QX_TRY(with_context(read_profile_identity(db), "failed to read profile Change Set identity"));
  auto profile_id = parse_uuid(identity.profile_id);
  if (!profile_id) return invalid("malformed profile ID: " + profile_id.error());
  auto generation = parse_uuid(identity.store_generation);
  if (!generation) return invalid("malformed profile store generation: " + generation.error());
  QX_TRY_VOID(with_context(tx.commit(), "failed to commit Folder presentation"));

  // commit_revision still holds the value read earlier, so one is added here as in the UPDATE: 41
  // read means 42 stored and 42 reported.
  return FolderStoreCommit{
      FolderStoreSnapshot{folder_id, path.normalized_path, path.display_path, revision,
                          document.folderHeader.fileHidden, document.folderHeader.pageHidden},
      FolderChangeSet{{workspace::FolderAuthority::Profile, *profile_id, *generation},
                      static_cast<std::uint64_t>(commit_revision + 1),
                      1,
                      std::nullopt,
                      {{folder_id}}}};
}

// Commits to the bundle and writes nothing through the profile connection. Only header changes
// apply here; saved views and column layouts are refused. The Change Set therefore carries the
// folder id, store generation and commit revision from the bundle's write, not the profile's.
CommitResult commit_in_bundle(ProfileStore& profile, const ResolvedFolderPath& path, const StructuredBinding& binding,
                              std::uint64_t expected_revision, const FolderPresentationIntent& change,
                              std::uint64_t now_ms) {
  structured::OpenedStructuredFolder opened =
      QX_TRY(open_bound_structured_folder(profile.home_path, path.normalized_path, binding));
  // A reference into opened, which has to stay alive until the write below is done.
  structured::StructuredFolderDatabase& bundle = opened.bundle;
  structured::LoadedStructuredPresentation loaded = QX_TRY(structured::load_structured_presentation_state(bundle.root));
  const auto* header = std::get_if<intent::HeaderHidden>(&change);
  if (header == nullptr) return invalid("ordinary-directory presentation intents do not apply to Structured Folders");
  // Asked before the revision test, as for a profile folder, so repeating a request that is
  // already met is no conflict.
  if (header_flag(loaded.document.folderHeader, header->mode) == header->hidden) return std::nullopt;
  if (expected_revision != loaded.document.presentationRevision) {
    return tl::unexpected(ProfileStoreError{ProfileStoreError::PresentationRevisionConflict{
        expected_revision, loaded.document.presentationRevision}});
  }
  if (now_ms > kSqliteMax) return invalid("Structured Folder timestamp exceeds SQLite range");

  // Opening checked the bundle, resumed a pending write and adopted a hand edit just now.
  structured::PresentationReadOutcome read = QX_TRY(structured::read_structured_presentation(bundle.root));
  // An outcome that is neither valid nor invalid leaves this document as built by default and the
  // hash empty. An invalid one stops the commit, so its content is not written over.
  structured::StructuredPresentationDocument document;
  std::optional<std::string> hash;
  if (auto* valid = std::get_if<structured::PresentationValid>(&read)) {
    document = std::move(valid->document);
    hash = std::move(valid->observed_hash);
  } else if (auto* isolated = std::get_if<structured::PresentationInvalid>(&read)) {
    return invalid("cannot overwrite isolated presentation without an explicit repair intent: " + isolated->reason);
  }
  // The presentation was read a second time after the first revision test, so the revision is
  // compared again. If the first read gave 7 and this one gives 8, the commit stops instead of
  // writing over revision 8.
  if (document.presentationRevision != expected_revision) {
    std::string changed =
        fmt::format("presentation revision changed from {} to {}", expected_revision, document.presentationRevision);
    return tl::unexpected(to_profile_store_error({StructuredFolderError::Conflict{std::move(changed)}}));
  }
  bool& flag = header_flag(document.folderHeader, header->mode);
  if (flag == header->hidden) return std::nullopt;
  flag = header->hidden;
  // Both flags and the revision are copied out before the document is moved into the write;
  // reading them from it afterwards would give unspecified values.
  const bool file_hidden = document.folderHeader.fileHidden;
  const bool page_hidden = document.folderHeader.pageHidden;
  const std::uint64_t base = document.presentationRevision;
  structured::PresentationWriteOutcome outcome =
      QX_TRY(to_profile_result(structured::stage_presentation_write(bundle, base, hash, std::move(document), now_ms)));
  if (!outcome.written) return std::nullopt;

  return FolderStoreCommit{
      FolderStoreSnapshot{binding.folder_id, path.normalized_path, binding.display_path, outcome.presentation_revision,
                          file_hidden, page_hidden},
      FolderChangeSet{{workspace::FolderAuthority::Structured, outcome.folder_id, outcome.store_generation},
                      outcome.commit_revision,
                      outcome.format_version.value_or(1),
                      std::nullopt,
                      {{outcome.folder_id}}}};
}

}  // namespace

// Has three answers: an error for malformed JSON, an empty optional for a cleared layout, and
// otherwise the parsed value. Blank text, null and [] count as cleared, with blanks around them
// ignored.
ProfileResult<std::optional<json::Value>> parse_column_layout(std::string_view text) {
  std::string_view layout = trimmed(text);
  if (layout.empty() || layout == "null" || layout == "[]") return std::nullopt;
  auto value = json::parse(layout);
  if (!value) return invalid("invalid column layout JSON: " + value.error().display());
  return std::optional<json::Value>(std::move(*value));
}

// An unregistered folder is no error here: its snapshot has no folder id, revision 0 and both
// headers shown. Revision 0 is also what commit_in_profile expects for such a folder, so the
// snapshot can feed a first commit directly. Reading registers nothing.
ProfileResult<FolderStoreSnapshot> read_folder_presentation_snapshot(ProfileStore& profile, std::string_view path) {
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
  switch (lookup.kind) {
    case FolderBindingKind::NotRegistered:
      return FolderStoreSnapshot{std::nullopt, resolved.normalized_path, resolved.display_path, 0, false, false};
    case FolderBindingKind::ProfileConfigured: {
      const ProfileConfiguredBinding& binding = *lookup.profile_configured;
      ProfilePresentation stored = QX_TRY(stored_presentation(binding));
      return FolderStoreSnapshot{binding.folder_id, resolved.normalized_path, binding.display_path, stored.revision,
                                 stored.document.folderHeader.fileHidden, stored.document.folderHeader.pageHidden};
    }
    // Leaves the switch for the bundle case below; the other two kinds have returned, so
    // lookup.structured is the binding to use from here on.
    case FolderBindingKind::Structured:
      break;
  }
  const StructuredBinding& binding = *lookup.structured;
  fs::path root = QX_TRY(structured_bundle_root(profile.home_path, resolved.normalized_path, binding));
  structured::LoadedStructuredPresentation loaded = QX_TRY(structured::load_structured_presentation_state(root));
  return FolderStoreSnapshot{binding.folder_id,
                             resolved.normalized_path,
                             binding.display_path,
                             loaded.document.presentationRevision,
                             loaded.document.folderHeader.fileHidden,
                             loaded.document.folderHeader.pageHidden};
}

// Looks the binding up on each call, so a second attempt follows the folder's kind as it is then.
// For an unregistered folder profile_configured is expected to be empty, which makes
// commit_in_profile create the rows.
CommitResult commit_folder_presentation(ProfileStore& profile, std::string_view path, std::uint64_t expected_revision,
                                        FolderPresentationIntent intent, std::uint64_t now_ms) {
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
  if (lookup.kind == FolderBindingKind::Structured) {
    return commit_in_bundle(profile, resolved, *lookup.structured, expected_revision, intent, now_ms);
  }
  return commit_in_profile(profile, resolved, lookup.profile_configured, expected_revision, std::move(intent), now_ms);
}

// Reads the current revision and commits against it, starting over once if another writer came
// between. For example, the read gives 5, someone else commits 6, the attempt with 5 conflicts,
// and the second round reads 6 and commits. A failed read or any other commit error is returned at
// once.
ProfileResult<void> commit_with_one_retry(const PresentationSnapshotRead& read, const PresentationCommitAttempt& commit) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    FolderStoreSnapshot snapshot = QX_TRY(read());
    auto committed = commit(snapshot.presentationRevision);
    // Also true for an empty optional, so a change that was already in place counts as done.
    if (committed) return {};
    if (!committed.error().is<ProfileStoreError::PresentationRevisionConflict>()) {
      return tl::unexpected(std::move(committed).error());
    }
  }
  return invalid("ordinary presentation commit conflicted repeatedly");
}

ProfileResult<void> commit_ordinary_folder_presentation(ProfileStore& profile, std::string_view path,
                                                        const FolderPresentationIntent& intent, std::uint64_t now_ms) {
  return commit_with_one_retry([&] { return read_folder_presentation_snapshot(profile, path); },
                               [&](std::uint64_t expected) {
                                 // The intent is copied for each attempt, because
                                 // commit_folder_presentation moves its own copy onward; the
                                 // second attempt still needs the whole change.
                                 return commit_folder_presentation(profile, path, expected, intent, now_ms);
                               });
}

ProfileResult<FolderStoreSnapshot> inspect_folder_presentation(const FolderStore& store, std::string_view path) {
  return with_profile_store(store, [&](ProfileStore& profile) { return read_folder_presentation_snapshot(profile, path); });
}

CommitResult set_folder_header_hidden(const FolderStore& store, std::string_view path, std::uint64_t expected_revision,
                                      FolderHeaderMode mode, bool hidden, std::uint64_t now_ms) {
  // Must stay ahead of with_profile_store: the commit may open the bundle, and its page checks
  // would otherwise run while the store is locked.
  preverify_folder_bundle(store, path);
  return with_profile_store(store, [&](ProfileStore& profile) {
    return commit_folder_presentation(profile, path, expected_revision, intent::HeaderHidden{mode, hidden}, now_ms);
  });
}

ProfileResult<void> write_scope_saved_views(const FolderStore& store, std::string_view path,
                                            std::string_view saved_views_json, std::uint64_t now_ms) {
  intent::SavedViews views;
  // Blank text leaves the list empty, which apply_intent takes as a request to remove savedViews.
  // Parsing happens before the store is entered, so malformed text is refused without touching it.
  if (std::string_view text = trimmed(saved_views_json); !text.empty()) {
    auto list = json::from_text<std::vector<json::Value>>(text);
    if (!list) return invalid("invalid saved views JSON: " + list.error().display());
    views.views = std::move(*list);
  }
  return with_profile_store(store, [&](ProfileStore& profile) {
    return commit_ordinary_folder_presentation(profile, path, views, now_ms);
  });
}

ProfileResult<void> write_scope_column_layout(const FolderStore& store, std::string_view path,
                                              std::string_view column_layout_json, std::uint64_t now_ms) {
  // Only the error matters here: malformed text is refused before the store is entered. The value
  // is dropped, since the intent carries the text and later steps parse it again.
  QX_TRY(parse_column_layout(column_layout_json));
  intent::ColumnLayout layout{std::string(column_layout_json)};
  return with_profile_store(store, [&](ProfileStore& profile) {
    return commit_ordinary_folder_presentation(profile, path, layout, now_ms);
  });
}

}  // namespace quorex::folder_store
