#pragma once

// Paths a community plug-in names, resolved by the system rather than read as text: links, "..",
// and /proc/self/root lead nowhere a plain path could not, and nothing inside Quorex Home is
// reached, whatever the path's spelling.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services::plugins {

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

// A folder no plug-in path may reach: its canonical path and its identity, so that a second
// mount of it counts as well; and the identities of every folder that holds it, up to "/", which
// no plug-in may rename, move or delete. The program's own process folders under /proc are
// refused as the root is.
struct ProtectedRoot {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<Identity> holders;
};

Result<ProtectedRoot> protected_root(const std::string& folder);

enum class ResolveMode {
  // The item the path leads to: a link at the end is followed.
  Target,
  // The entry itself: a link at the end stays the link (entry facts, new folders).
  Entry,
  // The entry itself, to be renamed, moved or deleted: also refused for the root and every
  // folder that holds it.
  Change,
};

// A resolved path: canonical (no link, "." or ".." in it) and outside the protected root, with
// its parent folder held open so a later change under the name can be seen.
struct ConfinedPath {
  std::string path;
  platform::UniqueFd parent;
  dev_t parent_device = 0;
  ino_t parent_inode = 0;
};

// "Plugins cannot reach inside Quorex Home: <path>" for anything that resolves into the root;
// a missing parent folder is "No such file or directory: <path>". A dangling link at the end of
// a Target path is followed to the place it names, which is checked like any other.
Result<ConfinedPath> confine_path(std::string_view path, const ProtectedRoot& root, ResolveMode mode);

// Whether the canonical parent folder of `confined` is still the folder that was held open.
bool parent_unchanged(const ConfinedPath& confined);

// The item opened from its held parent without following any link, checked again on the
// opened descriptor.
Result<platform::UniqueFd> open_confined(const ConfinedPath& confined, const ProtectedRoot& root);

// The item itself opened from its held parent without following any link, as an O_PATH
// descriptor (a folder to list, a file to hand on), checked again on the descriptor.
Result<platform::UniqueFd> hold_confined(const ConfinedPath& confined, const ProtectedRoot& root);

// The name under which this process, and a program it starts while the descriptor is open,
// reopens an open descriptor: /proc/<pid>/fd/<n>.
std::string descriptor_path(int fd);

// The last name of a canonical path ("" for "/").
std::string_view last_name(std::string_view canonical);

}  // namespace quorex::services::plugins
