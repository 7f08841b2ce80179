/*
 * Brings the member rows of a workspace database in line with the entries on disk directly under
 * its root. A reconcile scans the root, loads the rows, writes new or changed entries in batches
 * and finally marks vanished members as missing. Each batch is committed on its own, so a failure
 * part way leaves the earlier batches in place, and a later run picks up from there. Registering a
 * single path builds its mutation with the same helper, so both ways record the same facts.
 */
#include "workspace/services/member_registration.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/utf8.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "workspace/services/member_paths.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

namespace {

// Stays at 4294967295 instead of wrapping to 0.
void add_saturating(std::uint32_t& count) {
  if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
}

// stat follows symbolic links, so a link to a directory passes; any stat failure reads as false.
bool is_real_directory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads the entry's kind, size, time and identity from disk at the moment of the call. Fails for a
// path outside the root or one that is not valid UTF-8. The member id is passed on as given, and
// empty means that the caller knows of none to reuse.
Result<structured::mutation::EnsureMember> ensure_member_mutation(const WorkspaceDescriptor& descriptor,
                                                                  const fs::path& path, std::string_view name,
                                                                  std::optional<Uuid> member_id) {
  auto relative = workspace_relative_bytes(workspace_root(descriptor), path);
  if (!relative) return fail("File is outside the resolved Workspace root");
  if (!is_valid_utf8(*relative)) {
    return fail("File name is not valid UTF-8: " + to_utf8_lossy(path.native()));
  }
  ObservedEntry observed = observe_entry(path);
  return structured::mutation::EnsureMember{
      .member_id = member_id,
      .relative_path = *relative,
      .basename = std::string(name),
      .member_kind = observed.is_folder ? structured::MemberKind::Directory : structured::MemberKind::File,
      .observed_size = observed.size,
      .observed_mtime_unix_ms = observed.mtime_unix_ms,
      .platform_identity = observed.platform_identity,
      .content_fingerprint = std::nullopt};
}

// An active row that already holds every fact the refresh would write needs no write.
bool already_recorded(const structured::StructuredMember& stored, const structured::mutation::EnsureMember& ensure) {
  // Compares a signed stored number with an unsigned observed one. Two absent values are equal.
  // The sign is tested before the cast, since a stored -1 would otherwise turn into
  // 18446744073709551615 and could match a huge value.
  const auto same = [](const std::optional<std::int64_t>& held, const std::optional<std::uint64_t>& seen) {
    return held.has_value() == seen.has_value() && (!held || (*held >= 0 && static_cast<std::uint64_t>(*held) == *seen));
  };
  // The row must be active: a missing row whose facts all match still has to be written, or the
  // member would not be recovered.
  return stored.lifecycle == structured::MemberLifecycle::Active && stored.relative_path == ensure.relative_path &&
         stored.basename == ensure.basename && stored.member_kind == ensure.member_kind &&
         same(stored.observed_size, ensure.observed_size) &&
         same(stored.observed_mtime_unix_ms, ensure.observed_mtime_unix_ms) &&
         stored.platform_identity == ensure.platform_identity &&
         stored.content_fingerprint == ensure.content_fingerprint;
}

// One transaction for a whole batch: a commit per member waits for the disk once per member.
Status commit_batch(sqlite::Database& db, std::vector<structured::StructuredDomainMutation> mutations) {
  // A reconcile that finds nothing changed ends up here with empty batches and commits nothing.
  if (mutations.empty()) return {};
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
  return {};
}

}  // namespace

// Lists one directory without descending into it. The start may be the root itself or a directory
// below it. Any failure discards the partial list, so a caller does not mistake unread entries for
// deleted ones.
Result<std::vector<CatalogEntry>> scan_workspace_catalog_entries(const WorkspaceDescriptor& descriptor,
                                                                 const fs::path& start, bool skip_dot_names) {
  if (!is_real_directory(workspace_root(descriptor))) return fail("Workspace root is not a directory");
  if (!is_real_directory(start)) return fail("Start path is not a directory");
  if (!same_location(workspace_root(descriptor).native(), start.native()) &&
      !workspace_relative_bytes(workspace_root(descriptor), start)) {
    return fail("Start directory is not inside the Workspace Folder root");
  }
  OwnedDir dir(::opendir(start.c_str()));
  if (!dir) return fail("Failed to read directory " + to_utf8_lossy(start.native()) + ": " + io_error_text(errno));
  std::vector<CatalogEntry> entries;
  const bool portable = bundle_inside_root(descriptor);
  while (true) {
    // readdir returns null both at the end and on an error, and sets errno just for the error.
    // Without this reset, a value left by an earlier call would look like a failed read.
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        return fail("Failed to read directory " + to_utf8_lossy(start.native()) + ": " + io_error_text(errno));
      }
      break;
    }
    // Copied because the next readdir may overwrite the entry.
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (skip_dot_names && name.starts_with('.')) continue;
    fs::path path = start / name;
    // When the bundle lies inside the root, its own storage must not be registered as a member.
    // Plain path equality is tried first, then a comparison that can also match differently
    // written paths.
    if (portable && (path == bundle_root(descriptor) || same_location(path.native(), bundle_root(descriptor).native()))) {
      continue;
    }
    entries.push_back(CatalogEntry{std::move(path), std::move(name)});
  }
  // readdir promises no order; sorting by name gives callers the same sequence for the same
  // contents.
  std::sort(entries.begin(), entries.end(), [](const CatalogEntry& a, const CatalogEntry& b) { return a.name < b.name; });
  return entries;
}

// Takes the id from the commit's answer. Unlike a reconcile, it does not compare with the stored
// row first, so each successful call makes a commit.
Result<Uuid> ensure_workspace_member(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                     const fs::path& path, std::string_view name) {
  auto ensure = QX_TRY(ensure_member_mutation(descriptor, path, name, std::nullopt));
  auto committed = QX_TRY(structured::commit_structured_mutation(db, std::move(ensure)));
  if (!committed.member_id) return fail("Ensure member commit returned no member ID");
  return *committed.member_id;
}

// Adapts an open database to the connection form, running every step directly on it.
Result<WorkspaceCatalogReconcileResult> reconcile_workspace_catalog(sqlite::Database& db,
                                                                    const WorkspaceDescriptor& descriptor) {
  return reconcile_workspace_catalog(
      [&](const std::function<Status(sqlite::Database&)>& batch) { return batch(db); }, descriptor);
}

Result<WorkspaceCatalogReconcileResult> reconcile_workspace_catalog(const CatalogConnection& connection,
                                                                    const WorkspaceDescriptor& descriptor) {
  // The disk is scanned before the connection is first used, so it is not held during the walk.
  // Dot names are included here.
  auto entries = QX_TRY(scan_workspace_catalog_entries(descriptor, workspace_root(descriptor), false));
  // Filled once and then left alone: by_path and gone keep pointers to its elements until the end.
  std::vector<structured::StructuredMember> members;
  QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
    auto listed = structured::list_structured_folder_members(db);
    if (!listed) return fail(structured::structured_error_text(listed.error()));
    members = std::move(*listed);
    return {};
  }));

  std::unordered_map<std::string, const structured::StructuredMember*> by_path;
  // Several rows can share a path once members went missing: the active one, else the latest.
  for (const auto& member : members) {
    auto [slot, inserted] = by_path.emplace(member.relative_path, &member);
    // For rows of one path that are missing since 10 and 20, the one updated at 20 is kept; an
    // active row replaces either and is then not replaced itself.
    if (inserted || slot->second->lifecycle == structured::MemberLifecycle::Active) continue;
    if (member.lifecycle == structured::MemberLifecycle::Active ||
        member.updated_at_unix_ms > slot->second->updated_at_unix_ms) {
      slot->second = &member;
    }
  }

  WorkspaceCatalogReconcileResult result;
  // Paths seen on disk in this run; an active top-level row that is not in here counts as missing
  // further down.
  std::unordered_set<std::string> listed;
  for (std::size_t first = 0; first < entries.size(); first += kCatalogReconcileBatch) {
    // The last batch may be short: 5 entries in batches of 2 would give 0 to 2, 2 to 4 and 4 to 5.
    const std::size_t end = std::min(entries.size(), first + kCatalogReconcileBatch);
    QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
      std::vector<structured::StructuredDomainMutation> batch;
      batch.reserve(end - first);
      for (std::size_t i = first; i < end; ++i) {
        const CatalogEntry& entry = entries[i];
        auto relative = workspace_relative_bytes(workspace_root(descriptor), entry.path);
        if (!relative) return fail("Catalog entry is outside the resolved Workspace root");
        // Skipped here because ensure_member_mutation would fail on such a name, and one odd file
        // would then stop the whole reconcile.
        if (!is_valid_utf8(*relative)) continue;
        listed.insert(*relative);
        std::optional<Uuid> known;
        const structured::StructuredMember* stored = nullptr;
        if (auto found = by_path.find(*relative); found != by_path.end()) {
          stored = found->second;
          // A recovered member counts as active too: one returning file raises both numbers by 1,
          // while a path without any row raises indexed alone.
          add_saturating(result.active);
          // A member whose file is back keeps its id, and with it its values and note.
          if (found->second->lifecycle != structured::MemberLifecycle::Active) {
            add_saturating(result.recovered);
            known = found->second->member_id;
          }
        } else {
          add_saturating(result.indexed);
        }
        auto ensure = QX_TRY(ensure_member_mutation(descriptor, entry.path, entry.name, known));
        // Comes after the counting, so an unchanged member is still reported as active though
        // nothing is written for it.
        if (stored && already_recorded(*stored, ensure)) continue;
        batch.push_back(std::move(ensure));
      }
      return commit_batch(db, std::move(batch));
    }));
  }

  std::vector<const structured::StructuredMember*> gone;
  for (const auto& member : members) {
    if (member.lifecycle != structured::MemberLifecycle::Active || listed.contains(member.relative_path)) continue;
    // The scan sees only the root's own entries; a member further down is gone only when its
    // file is.
    struct stat info {};
    // lstat looks at the link itself, so a nested member that is a symbolic link with no target
    // still counts as present.
    if (member.relative_path.find('/') != std::string::npos &&
        ::lstat((workspace_root(descriptor) / member.relative_path).c_str(), &info) == 0) {
      continue;
    }
    gone.push_back(&member);
  }
  for (std::size_t first = 0; first < gone.size(); first += kCatalogReconcileBatch) {
    const std::size_t end = std::min(gone.size(), first + kCatalogReconcileBatch);
    QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
      std::vector<structured::StructuredDomainMutation> batch;
      batch.reserve(end - first);
      for (std::size_t i = first; i < end; ++i) {
        // The row is kept and just changes state, which lets a later reconcile find it by path and
        // give a returning file its old id.
        batch.push_back(
            structured::mutation::SetMemberLifecycle{gone[i]->member_id, structured::MemberLifecycle::Missing});
      }
      QX_TRY_VOID(commit_batch(db, std::move(batch)));
      // Counted after the commit has gone through, so the number covers rows that were really
      // changed.
      for (std::size_t i = first; i < end; ++i) add_saturating(result.missing);
      return {};
    }));
  }
  return result;
}

}  // namespace quorex::workspace
