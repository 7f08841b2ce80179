#pragma once

// A depth-first folder walker that honours hidden names and ignore files. Links are never
// followed; each folder's entries come in the file system's order, each folder's contents
// right after the folder. Precedence of the ignore files, highest first: `.ignore` (deeper
// over shallower), `.gitignore` (deeper over shallower), the repository's info/exclude, then
// the global excludes file (core.excludesFile, else $XDG_CONFIG_HOME/git/ignore); inside one
// file the last matching pattern decides. An ignored folder is not entered.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_status.h"

namespace quorex::search {

struct WalkOptions {
  // Names beginning with "." are neither yielded nor entered.
  bool skip_hidden = true;
  // `.ignore` files, wherever they are.
  bool dot_ignore = true;
  // `.gitignore` files, the repository's info/exclude and the global excludes file; they only
  // count inside a git work tree (a folder that has, or whose ancestor has, a `.git`).
  bool git_ignore = true;
  // Also the ignore files of the root's parent folders: every `.ignore` up to the file
  // system's root, and the `.gitignore` files up to the work tree's top.
  bool parent_ignores = true;
  // 1: the root's own entries only; none: no limit.
  std::optional<std::size_t> max_depth;
  // The root itself comes first (depth 0).
  bool yield_root = false;
  // An entry for which this answers false is neither yielded nor entered.
  std::function<bool(std::string_view path, bool is_dir)> keep;
};

struct WalkEntry {
  std::string path;
  std::size_t name_offset = 0;
  std::size_t depth = 0;
  platform::FileKind kind = platform::FileKind::other;  // of the entry itself, links not followed

  std::string_view name() const { return std::string_view(path).substr(name_offset); }
  bool is_dir() const { return kind == platform::FileKind::directory; }
};

class Walker {
 public:
  Walker(std::string root, WalkOptions options);
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // The next entry, valid until the following call; none once the walk is over. Folders that
  // cannot be read are passed over.
  const WalkEntry* next();

  // Folders that could not be read so far.
  std::size_t errors() const;

  // The metadata of the entry `next` gave last, read relative to its open folder; fails with
  // the system's error number (ENOENT for the root).
  Result<platform::FileStatus, int> status(platform::Follow follow) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorex::search
