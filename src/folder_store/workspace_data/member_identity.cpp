/*
 * Recognises a member's file by its stored platform identity instead of its path, and builds the
 * mutations that carry the member to where the file is now. The search returns candidates by
 * identity alone; match_file then has to confirm a candidate, because an inode number can be
 * reused, before follow_moved_member turns it into upserts. Nothing is written here: the mutations
 * take effect when the caller commits them.
 */
#include "folder_store/workspace_data/member_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>

#include "core/owned_dir.h"
#include "core/utf8.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

// The id and fingerprint are left empty because an observation cannot supply them. A caller moving
// a known member fills them in afterwards, as follow_moved_member does.
structured::mutation::EnsureMember observed_member(std::string relative, std::string basename,
                                                   const ObservedEntry& observed) {
  return structured::mutation::EnsureMember{
      .member_id = std::nullopt,
      .relative_path = std::move(relative),
      .basename = std::move(basename),
      .member_kind = observed.is_folder ? structured::MemberKind::Directory : structured::MemberKind::File,
      .observed_size = observed.size,
      .observed_mtime_unix_ms = observed.mtime_unix_ms,
      .platform_identity = observed.platform_identity,
      .content_fingerprint = std::nullopt,
      .displace_same_file_holder = false};
}

FileMatch match_file(const structured::StructuredMember& member, const structured::mutation::EnsureMember& observed,
                     const ObservedEntry& facts) {
  // Two absent values do not count as equal, so a missing time leads on to the birth test. The
  // sign check comes before the cast, which would turn -1 into a huge unsigned number.
  const auto same = [](const std::optional<std::int64_t>& held, const std::optional<std::uint64_t>& seen) {
    return held && seen && *held >= 0 && static_cast<std::uint64_t>(*held) == *seen;
  };
  // Without the first test, two absent identities would compare equal and unrelated entries would
  // match.
  if (!member.platform_identity || member.platform_identity != observed.platform_identity) return FileMatch::different;
  if (member.member_kind != observed.member_kind) return FileMatch::different;
  // Untouched since it was seen: a folder's size follows its entries.
  if (same(member.observed_mtime_unix_ms, observed.observed_mtime_unix_ms) &&
      (member.member_kind == structured::MemberKind::Directory || same(member.observed_size, observed.observed_size))) {
    return FileMatch::same;
  }
  // Edited since: an inode born after the member's file was last known to hold it is a new file
  // on a reused inode number.
  if (facts.birth_unix_ms) {
    // Registered at 1000 with a recorded modification time of 5000, `known` becomes 5000: an inode
    // born at 4000 is the member's file, one born at 6000 is not.
    std::int64_t known = member.created_at_unix_ms;
    if (member.observed_mtime_unix_ms) known = std::max(known, *member.observed_mtime_unix_ms);
    return known >= 0 && *facts.birth_unix_ms <= static_cast<std::uint64_t>(known) ? FileMatch::same
                                                                                    : FileMatch::different;
  }
  // No guard on this file system: the entry is the only name of its inode.
  return facts.is_folder || facts.links == 1 ? FileMatch::only_name : FileMatch::different;
}

std::unordered_map<std::string, FoundEntry> find_entries_by_identity(const WorkspaceDescriptor& descriptor,
                                                                     const std::unordered_set<std::string>& wanted) {
  std::unordered_map<std::string, FoundEntry> found;
  if (wanted.empty()) return found;
  const fs::path root = workspace_root(descriptor);
  const bool portable = bundle_inside_root(descriptor);
  const fs::path bundle = bundle_root(descriptor);
  // The empty string stands for the root; the other queue items are paths relative to it, such as
  // "a" and later "a/b".
  std::deque<std::string> folders{""};
  std::size_t seen = 0;
  // The inner loop repeats these limits so that the walk also stops in the middle of a large
  // folder. On reaching the entry limit, the result holds just what was found so far.
  while (!folders.empty() && found.size() < wanted.size() && seen < kIdentitySearchEntryLimit) {
    const std::string folder = std::move(folders.front());
    folders.pop_front();
    const fs::path at = folder.empty() ? root : root / folder;
    OwnedDir dir(::opendir(at.c_str()));
    if (!dir) continue;
    while (found.size() < wanted.size() && seen < kIdentitySearchEntryLimit) {
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) break;
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      ++seen;
      ObservedEntry observed = observe_entry_at(::dirfd(dir.get()), name.c_str());
      if (!observed.platform_identity) continue;
      std::string relative = folder.empty() ? name : folder + "/" + name;
      // This comes before the folder is queued, so nothing below a folder with such a name is
      // visited either.
      if (!is_valid_utf8(relative)) continue;
      if (observed.is_folder) {
        const fs::path at_disk = root / relative;
        // The bundle is looked for among the root's direct entries; the plain path comparison runs
        // first and same_location covers other spellings of the same place.
        if (portable && folder.empty() && (at_disk == bundle || same_location(at_disk.native(), bundle.native()))) continue;
        folders.push_back(relative);
      }
      // A folder has already been queued by now, so it is searched whether or not it is wanted
      // itself. The first entry wins: with hard links "a.txt" and "x/b.txt", "a.txt" is kept.
      if (!wanted.contains(*observed.platform_identity) || found.contains(*observed.platform_identity)) continue;
      std::string identity = *observed.platform_identity;
      found.emplace(std::move(identity), FoundEntry{observed_member(std::move(relative), name, observed), observed});
    }
  }
  return found;
}

std::vector<structured::StructuredDomainMutation> follow_moved_member(
    const WorkspaceDescriptor& descriptor, const std::vector<structured::StructuredMember>& members,
    const structured::StructuredMember& moved, structured::mutation::EnsureMember found,
    std::unordered_set<const structured::StructuredMember*>& followed) {
  std::vector<structured::StructuredDomainMutation> out;
  // Both paths are copied now because `found` is moved into the result before the members below
  // are worked out.
  const std::string from = moved.relative_path;
  const std::string to = found.relative_path;
  found.member_id = moved.member_id;
  found.content_fingerprint = moved.content_fingerprint;
  found.displace_same_file_holder = true;
  out.push_back(std::move(found));
  // Members are tracked by address, so `moved` must be an element of `members`, and that vector
  // must not be reallocated while `followed` is in use.
  followed.insert(&moved);
  if (moved.member_kind != structured::MemberKind::Directory) return out;
  for (const auto& member : members) {
    const std::string& path = member.relative_path;
    if (member.lifecycle != structured::MemberLifecycle::Active || followed.contains(&member)) continue;
    // With `from` "docs", "docs/a.txt" is below it, "docs" itself fails on length and
    // "docs2/a.txt" fails on the separator.
    if (!(path.size() > from.size() && path.starts_with(from) && path[from.size()] == '/')) continue;
    // Moving "docs" to "old/docs" keeps the tail "/a.txt" of "docs/a.txt" and gives
    // "old/docs/a.txt".
    std::string relative = to + path.substr(from.size());
    ObservedEntry observed = observe_entry(workspace_root(descriptor) / relative);
    if (!observed.platform_identity) continue;  // not carried along; it goes missing in its own turn
    auto upsert = observed_member(std::move(relative), member.basename, observed);
    upsert.member_id = member.member_id;
    upsert.content_fingerprint = member.content_fingerprint;
    upsert.displace_same_file_holder = true;
    out.push_back(std::move(upsert));
    followed.insert(&member);
  }
  return out;
}

}  // namespace quorex::workspace
