#include "folder_store/workspace_data/member_registration.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string_view>
#include <unordered_set>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/utf8.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_data/member_identity.h"
#include "workspace/computations/member_paths.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

namespace {

void add_saturating(std::uint32_t& count) {
  if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
}

bool is_real_directory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<FoundEntry> ensure_member_mutation(const WorkspaceDescriptor& descriptor, const fs::path& path,
                                          std::string_view name, std::optional<Uuid> member_id) {
  auto relative = workspace_relative_bytes(workspace_root(descriptor), path);
  if (!relative) return fail("File is outside the resolved Workspace root");
  if (!is_valid_utf8(*relative)) {
    return fail("File name is not valid UTF-8: " + to_utf8_lossy(path.native()));
  }
  ObservedEntry facts = observe_entry(path);
  auto ensure = observed_member(std::move(*relative), std::string(name), facts);
  ensure.member_id = member_id;
  return FoundEntry{std::move(ensure), std::move(facts)};
}

// The root folder held open, so that each of its entries is looked at by name alone rather
// than through the whole path; the paths themselves when it cannot be opened.
class RootFolder {
 public:
  explicit RootFolder(const fs::path& root) : fd_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~RootFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  RootFolder(const RootFolder&) = delete;
  RootFolder& operator=(const RootFolder&) = delete;

  ObservedEntry observe(const CatalogEntry& entry) const {
    return fd_ >= 0 ? observe_entry_at(fd_, entry.name.c_str()) : observe_entry(entry.path);
  }

 private:
  int fd_;
};

bool path_present(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Whether `found` is the file of `member`, whose own path is `member_path` on the disk.
bool is_members_file(const structured::StructuredMember& member, const FoundEntry& found, const fs::path& member_path) {
  switch (match_file(member, found.ensure, found.facts)) {
    case FileMatch::same: return true;
    case FileMatch::only_name: return !path_present(member_path);
    case FileMatch::different: return false;
  }
  return false;
}

// The member whose file `found` is, when its own path no longer shows it: an active member whose
// file another program renamed or moved before any reconcile followed it, else the latest missing
// member of that file.
Result<std::optional<structured::StructuredMember>> member_of_moved_file(sqlite::Database& db, const fs::path& root,
                                                                         const FoundEntry& found) {
  const std::string& identity = *found.ensure.platform_identity;
  auto active = structured::list_active_members_by_identity(db, identity);
  if (!active) return fail(structured::structured_error_text(active.error()));
  for (auto& member : *active) {
    const fs::path at = root / member.relative_path;
    if (!path_present(at) && is_members_file(member, found, at)) return std::optional(std::move(member));
  }
  auto missing = structured::read_missing_member_by_identity(db, identity);
  if (!missing) return fail(structured::structured_error_text(missing.error()));
  if (*missing && is_members_file(**missing, found, root / (*missing)->relative_path)) return std::move(*missing);
  return std::optional<structured::StructuredMember>();
}

// The upserts that give `found` to the member whose file it is (see above), with a folder the
// members below it that came with it; none when no such member.
Result<std::vector<structured::StructuredDomainMutation>> take_back_member(sqlite::Database& db,
                                                                           const WorkspaceDescriptor& descriptor,
                                                                           FoundEntry found) {
  std::vector<structured::StructuredDomainMutation> out;
  if (!found.ensure.platform_identity) return out;
  const fs::path root = workspace_root(descriptor);
  auto owner = QX_TRY(member_of_moved_file(db, root, found));
  if (!owner) return out;
  const structured::StructuredMember& member = *owner;
  const std::string from = member.relative_path;
  const std::string to = found.ensure.relative_path;
  found.ensure.member_id = member.member_id;
  found.ensure.content_fingerprint = member.content_fingerprint;
  found.ensure.displace_same_file_holder = true;
  out.push_back(std::move(found.ensure));
  if (member.member_kind != structured::MemberKind::Directory) return out;
  // A folder brings the members below it that came with it and were as it was, active or missing.
  auto below = structured::list_structured_folder_members_at_or_under(db, from);
  if (!below) return fail(structured::structured_error_text(below.error()));
  for (const auto& inner : *below) {
    if (inner.lifecycle != member.lifecycle || inner.relative_path == from) continue;
    std::string relative = to + inner.relative_path.substr(from.size());
    if (!is_valid_utf8(relative)) continue;
    auto held = structured::read_member_by_path(db, relative);
    if (!held) return fail(structured::structured_error_text(held.error()));
    if (*held) continue;
    ObservedEntry facts = observe_entry(root / relative);
    FoundEntry entry{observed_member(relative, inner.basename, facts), facts};
    if (!is_members_file(inner, entry, root / inner.relative_path)) continue;
    entry.ensure.member_id = inner.member_id;
    entry.ensure.content_fingerprint = inner.content_fingerprint;
    entry.ensure.displace_same_file_holder = true;
    out.push_back(std::move(entry.ensure));
  }
  return out;
}

// An active row that already holds every fact the refresh would write needs no write.
bool already_recorded(const structured::StructuredMember& stored, const structured::mutation::EnsureMember& ensure) {
  const auto same = [](const std::optional<std::int64_t>& held, const std::optional<std::uint64_t>& seen) {
    return held.has_value() == seen.has_value() && (!held || (*held >= 0 && static_cast<std::uint64_t>(*held) == *seen));
  };
  return stored.lifecycle == structured::MemberLifecycle::Active && stored.relative_path == ensure.relative_path &&
         stored.basename == ensure.basename && stored.member_kind == ensure.member_kind &&
         same(stored.observed_size, ensure.observed_size) &&
         same(stored.observed_mtime_unix_ms, ensure.observed_mtime_unix_ms) &&
         stored.platform_identity == ensure.platform_identity &&
         stored.content_fingerprint == ensure.content_fingerprint;
}

// One transaction for a whole batch: a commit per member waits for the disk once per member.
Status commit_batch(sqlite::Database& db, std::vector<structured::StructuredDomainMutation> mutations) {
  if (mutations.empty()) return {};
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
  return {};
}

}  // namespace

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
  const fs::path bundle = bundle_root(descriptor);
  // Where the bundle and the start folder resolve to, once: an entry that is no link resolves to
  // the start's place and its name.
  std::error_code unresolved;
  const fs::path bundle_place = portable ? fs::canonical(bundle, unresolved) : fs::path();
  const bool bundle_resolved = portable && !unresolved;
  const fs::path start_place = bundle_resolved ? fs::canonical(start, unresolved) : fs::path();
  const bool start_resolved = bundle_resolved && !unresolved;
  const auto is_bundle = [&](const dirent& entry, const fs::path& path) {
    if (path == bundle) return true;
    if (!bundle_resolved) return false;
    if (!start_resolved || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) {
      return same_location(path.native(), bundle.native());
    }
    return start_place / entry.d_name == bundle_place;
  };
  while (true) {
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        return fail("Failed to read directory " + to_utf8_lossy(start.native()) + ": " + io_error_text(errno));
      }
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (skip_dot_names && name.starts_with('.')) continue;
    fs::path path = start / name;
    if (portable && is_bundle(*entry, path)) continue;
    entries.push_back(CatalogEntry{std::move(path), std::move(name)});
  }
  std::sort(entries.begin(), entries.end(), [](const CatalogEntry& a, const CatalogEntry& b) { return a.name < b.name; });
  return entries;
}

Result<Uuid> ensure_workspace_member(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                     const fs::path& path, std::string_view name) {
  auto found = QX_TRY(ensure_member_mutation(descriptor, path, name, std::nullopt));
  if (!path_present(path)) {
    // Moved or removed by another program since the caller saw it: a member still recorded there
    // keeps its facts, so the watcher's relocation carries what is written now to the new name.
    auto held = structured::read_member_by_path(db, found.ensure.relative_path);
    if (!held) return fail(structured::structured_error_text(held.error()));
    if (*held && (*held)->lifecycle == structured::MemberLifecycle::Active) return (*held)->member_id;
    return fail("File does not exist: " + to_utf8_lossy(path.native()));
  }
  std::vector<structured::StructuredDomainMutation> mutations;
  if (found.ensure.platform_identity) {
    auto holder = structured::read_member_by_path(db, found.ensure.relative_path);
    if (!holder) return fail(structured::structured_error_text(holder.error()));
    if (!*holder) mutations = QX_TRY(take_back_member(db, descriptor, found));
  }
  if (!mutations.empty()) {
    const Uuid taken = *std::get<structured::mutation::EnsureMember>(mutations.front()).member_id;
    QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
    return taken;
  }
  auto committed = QX_TRY(structured::commit_structured_mutation(db, std::move(found.ensure)));
  if (!committed.member_id) return fail("Ensure member commit returned no member ID");
  return *committed.member_id;
}

Result<WorkspaceCatalogReconcileResult> reconcile_workspace_catalog(sqlite::Database& db,
                                                                    const WorkspaceDescriptor& descriptor) {
  return reconcile_workspace_catalog(
      [&](const std::function<Status(sqlite::Database&)>& batch) { return batch(db); }, descriptor);
}

Result<WorkspaceCatalogReconcileResult> reconcile_workspace_catalog(const CatalogConnection& connection,
                                                                    const WorkspaceDescriptor& descriptor) {
  const fs::path root = workspace_root(descriptor);
  auto entries = QX_TRY(scan_workspace_catalog_entries(descriptor, root, false));
  std::vector<structured::StructuredMember> members;
  QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
    auto listed = structured::list_structured_folder_members(db);
    if (!listed) return fail(structured::structured_error_text(listed.error()));
    members = std::move(*listed);
    return {};
  }));

  boost::unordered_flat_map<std::string_view, const structured::StructuredMember*> by_path;
  by_path.reserve(members.size());
  // Several rows can share a path once members went missing: the active one, else the latest.
  for (const auto& member : members) {
    auto [slot, inserted] = by_path.emplace(member.relative_path, &member);
    if (inserted || slot->second->lifecycle == structured::MemberLifecycle::Active) continue;
    if (member.lifecycle == structured::MemberLifecycle::Active ||
        member.updated_at_unix_ms > slot->second->updated_at_unix_ms) {
      slot->second = &member;
    }
  }

  // A root spelt in its normal form names each of its entries by the entry's own name.
  const bool normal_root = root.is_absolute() && root.lexically_normal().native() == root.native();
  std::vector<std::optional<std::string>> relatives;
  relatives.reserve(entries.size());
  for (const CatalogEntry& entry : entries) {
    auto relative = normal_root ? std::optional(entry.name) : workspace_relative_bytes(root, entry.path);
    if (!relative) return fail("Catalog entry is outside the resolved Workspace root");
    if (!is_valid_utf8(*relative)) {
      relatives.emplace_back();
      continue;
    }
    relatives.push_back(std::move(relative));
  }
  boost::unordered_flat_set<std::string_view> listed;
  listed.reserve(relatives.size());
  for (const auto& relative : relatives) {
    if (relative) listed.insert(*relative);
  }

  // Active members whose file is not at their path: renamed or moved by another program, or gone.
  // The scan sees only the root's own entries; a member further down is gone only when its file is.
  const auto present = [&](const structured::StructuredMember& member) {
    return path_present(root / member.relative_path);
  };
  std::vector<const structured::StructuredMember*> vanished;
  for (const auto& member : members) {
    if (member.lifecycle != structured::MemberLifecycle::Active || listed.contains(member.relative_path)) continue;
    if (member.relative_path.find('/') != std::string::npos && present(member)) continue;
    vanished.push_back(&member);
  }
  // Whose file a new entry may be, by identity: a vanished member first, else the latest missing one.
  std::unordered_map<std::string, const structured::StructuredMember*> by_identity;
  for (const auto* member : vanished) {
    if (member->platform_identity) by_identity.emplace(*member->platform_identity, member);
  }
  for (const auto& member : members) {
    if (member.lifecycle != structured::MemberLifecycle::Missing || !member.platform_identity) continue;
    auto [slot, inserted] = by_identity.emplace(*member.platform_identity, &member);
    if (!inserted && slot->second->lifecycle == structured::MemberLifecycle::Missing &&
        member.updated_at_unix_ms > slot->second->updated_at_unix_ms) {
      slot->second = &member;
    }
  }
  std::unordered_set<const structured::StructuredMember*> followed;
  // Paths given a new member in this pass; a listing taken during a rename may show both names.
  std::unordered_set<std::string> indexed_now;
  // A listing taken during a rename may show both names, and the old one may go only after its
  // member was written there: the members written at a path, and the files given a new member,
  // by identity, to look at again once the writes are done.
  std::vector<std::pair<const structured::StructuredMember*, std::string>> written_held;
  std::unordered_set<std::string> indexed_identities;

  const RootFolder root_folder(root);
  WorkspaceCatalogReconcileResult result;
  for (std::size_t first = 0; first < entries.size(); first += kCatalogReconcileBatch) {
    const std::size_t end = std::min(entries.size(), first + kCatalogReconcileBatch);
    QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
      std::vector<structured::StructuredDomainMutation> batch;
      batch.reserve(end - first);
      for (std::size_t i = first; i < end; ++i) {
        const CatalogEntry& entry = entries[i];
        if (!relatives[i]) continue;
        const std::string& relative = *relatives[i];
        const structured::StructuredMember* stored = nullptr;
        if (auto found = by_path.find(relative); found != by_path.end()) stored = found->second;
        const bool held = stored && stored->lifecycle == structured::MemberLifecycle::Active;
        ObservedEntry facts = root_folder.observe(entry);
        FoundEntry observed{observed_member(relative, entry.name, facts), std::move(facts)};
        auto& ensure = observed.ensure;
        if (!ensure.platform_identity) {
          // Renamed or removed since the listing: its member is looked for with the vanished ones.
          if (held) {
            vanished.push_back(stored);
            if (stored->platform_identity) by_identity[*stored->platform_identity] = stored;
          }
          continue;
        }
        if (!held) {
          auto same = by_identity.find(*ensure.platform_identity);
          if (same != by_identity.end() && !followed.contains(same->second) &&
              is_members_file(*same->second, observed, root / same->second->relative_path)) {
            // The file of a known member under a new name: the member follows it.
            add_saturating(result.active);
            add_saturating(result.recovered);
            for (auto& upsert : follow_moved_member(descriptor, members, *same->second, std::move(ensure), followed)) {
              batch.push_back(std::move(upsert));
            }
            continue;
          }
        }
        std::optional<Uuid> known;
        if (stored) {
          add_saturating(result.active);
          // A member whose file is back keeps its id, and with it its values and note.
          if (!held) {
            add_saturating(result.recovered);
            known = stored->member_id;
          }
        } else {
          add_saturating(result.indexed);
          indexed_now.insert(relative);
          indexed_identities.insert(*ensure.platform_identity);
        }
        if (held) written_held.emplace_back(stored, *ensure.platform_identity);
        ensure.member_id = known;
        if (held && already_recorded(*stored, ensure)) continue;
        batch.push_back(std::move(ensure));
      }
      return commit_batch(db, std::move(batch));
    }));
  }

  for (const auto& [member, identity] : written_held) {
    if (indexed_identities.contains(identity) && !present(*member)) vanished.push_back(member);
  }

  // What is still not found, looked for again now: a rename during this pass is settled in it.
  std::vector<const structured::StructuredMember*> gone;
  std::unordered_set<std::string> wanted;
  for (const auto* member : vanished) {
    if (followed.contains(member) || present(*member)) continue;
    gone.push_back(member);
    if (member->platform_identity) wanted.insert(*member->platform_identity);
  }
  auto found = find_entries_by_identity(descriptor, wanted);
  std::vector<const structured::StructuredMember*> moved;
  for (const auto* member : gone) {
    if (!member->platform_identity) continue;
    auto entry = found.find(*member->platform_identity);
    if (entry != found.end() && is_members_file(*member, entry->second, root / member->relative_path)) {
      moved.push_back(member);
    }
  }
  if (!moved.empty()) {
    QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
      std::vector<structured::StructuredDomainMutation> batch;
      std::unordered_set<std::string> claimed;
      for (const auto* member : moved) {
        if (followed.contains(member)) continue;  // carried along with its folder
        const auto& entry = found.at(*member->platform_identity).ensure;
        if (!claimed.insert(entry.relative_path).second) continue;
        auto holder = structured::read_member_by_path(db, entry.relative_path);
        if (!holder) return fail(structured::structured_error_text(holder.error()));
        // A path held by another member keeps it, unless that member is new in this pass (the
        // same file seen under its new name): this one, with its values, takes it over.
        if (*holder && !indexed_now.contains(entry.relative_path)) continue;
        for (auto& upsert : follow_moved_member(descriptor, members, *member, entry, followed)) {
          batch.push_back(std::move(upsert));
        }
        add_saturating(result.recovered);
      }
      return commit_batch(db, std::move(batch));
    }));
  }
  std::erase_if(gone, [&](const structured::StructuredMember* member) { return followed.contains(member); });

  for (std::size_t first = 0; first < gone.size(); first += kCatalogReconcileBatch) {
    const std::size_t end = std::min(gone.size(), first + kCatalogReconcileBatch);
    QX_TRY_VOID(connection([&](sqlite::Database& db) -> Status {
      std::vector<structured::StructuredDomainMutation> batch;
      batch.reserve(end - first);
      for (std::size_t i = first; i < end; ++i) {
        batch.push_back(
            structured::mutation::SetMemberLifecycle{gone[i]->member_id, structured::MemberLifecycle::Missing});
      }
      QX_TRY_VOID(commit_batch(db, std::move(batch)));
      for (std::size_t i = first; i < end; ++i) add_saturating(result.missing);
      return {};
    }));
  }
  return result;
}

}  // namespace quorex::workspace
