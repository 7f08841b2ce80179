#pragma once

// Finding a member's file again by its stored identity after another program renamed or moved
// it inside the workspace.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_types.h"
#include "workspace/computations/member_paths.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// The facts an upsert of `relative` records from what lstat saw there.
folder_store::structured::mutation::EnsureMember observed_member(std::string relative, std::string basename,
                                                                 const ObservedEntry& observed);

enum class FileMatch {
  different,
  same,
  // The same device and inode and the entry is its only name, but the file system keeps no
  // birth time to tell a reused inode number: the member's file only when its old path is gone.
  only_name,
};

// Whether the observed entry (`facts` are what statx saw of it) is the member's file: the same
// device, inode and kind, and either untouched (the same modification time, and for a file the
// same size) or, edited, an inode born no later than the member's registration or the last
// modification time it recorded.
FileMatch match_file(const folder_store::structured::StructuredMember& member,
                     const folder_store::structured::mutation::EnsureMember& observed, const ObservedEntry& facts);

// An entry found by identity: its upsert and what statx saw of it.
struct FoundEntry {
  folder_store::structured::mutation::EnsureMember ensure;
  ObservedEntry facts;
};

// One search below the root looks at no more than this many entries.
inline constexpr std::size_t kIdentitySearchEntryLimit = 200'000;

// The first entry found below the root for each identity of `wanted`, walking the folders
// breadth first, never through a link nor into the workspace's own bundle; entries whose
// relative path is not valid UTF-8 are passed over.
std::unordered_map<std::string, FoundEntry> find_entries_by_identity(
    const WorkspaceDescriptor& descriptor, const std::unordered_set<std::string>& wanted);

// The upserts that move `moved` to the entry `found`, keeping its id, and with a folder each
// active member of `members` below it that is found at its new place. `followed` gains every
// member moved.
std::vector<folder_store::structured::StructuredDomainMutation> follow_moved_member(
    const WorkspaceDescriptor& descriptor, const std::vector<folder_store::structured::StructuredMember>& members,
    const folder_store::structured::StructuredMember& moved, folder_store::structured::mutation::EnsureMember found,
    std::unordered_set<const folder_store::structured::StructuredMember*>& followed);

}  // namespace quorex::workspace
