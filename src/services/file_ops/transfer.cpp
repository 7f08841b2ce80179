#include "services/file_ops/transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>
#include <utility>
#include <variant>

#include "core/io_error.h"
#include "platform/file_ops.h"
#include "platform/trash.h"
#include "services/file_ops/path_text.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::optional<struct stat> stat_following(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

std::optional<struct stat> stat_itself(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

bool is_dir(const fs::path& path) {
  auto info = stat_following(path);
  return info && S_ISDIR(info->st_mode);
}

bool same_item(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// `inner` is `outer` or lies below it, after resolving both.
bool is_same_or_inside(const fs::path& inner, const fs::path& outer) {
  auto a = canonical_text(inner);
  auto b = canonical_text(outer);
  if (!a || !b) return false;
  return *a == *b || (a->size() > b->size() && a->starts_with(*b) && ((*b == "/") || (*a)[b->size()] == '/'));
}

FileOperation row(const std::string& source, std::string destination, bool success, std::optional<std::string> error,
                  std::optional<std::string> was_renamed = std::nullopt) {
  return {source, std::move(destination), success, std::move(error), std::move(was_renamed)};
}

// A source whose target has been chosen.
struct Placement {
  fs::path source;
  fs::path folder;
  std::string name;
  fs::path target;
  bool target_exists = false;
  std::optional<std::string> was_renamed;
};

// The source's name with trailing "/" and "/." removed; empty when it has none ("/", "..").
std::string final_name(const std::string& source) {
  std::string text = source;
  while (text.size() > 1 && (text.ends_with("/") || text.ends_with("/."))) text.resize(text.size() - (text.ends_with("/") ? 1 : 2));
  fs::path path(text);
  fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return {};
  return name.native();
}

// The target of one source, or the row that ends it (missing source, skipped, no free name).
std::variant<Placement, FileOperation> resolve_target(const std::string& source, const fs::path& folder,
                                                      ConflictResolution resolution) {
  if (!stat_following(source)) return row(source, "", false, "Source does not exist");
  std::string name = final_name(source);
  if (name.empty()) return row(source, "", false, "Invalid source path");
  name = lossy_utf8(name);
  Placement placement{source, folder, name, folder / name};
  if (!stat_following(placement.target)) return placement;
  placement.target_exists = true;
  switch (resolution) {
    case ConflictResolution::Skip:
      return row(source, path_text(placement.target), true, "Skipped (file exists)");
    case ConflictResolution::Rename: {
      auto free = unique_destination_path(folder, name);
      if (!free) return row(source, "", false, "No free name left for " + name);
      placement.target = *free;
      placement.was_renamed = path_text(free->filename());
      return placement;
    }
    case ConflictResolution::Replace:
      return placement;
  }
  return placement;
}

// The target was taken by someone else between the test and the action: skip, or move on to
// the next free name.
enum class Raced { Retry, Skipped, NoName };

Raced after_race(Placement& placement, ConflictResolution resolution) {
  if (resolution == ConflictResolution::Skip) return Raced::Skipped;
  auto free = unique_destination_path(placement.folder, placement.name);
  if (!free) return Raced::NoName;
  placement.target = *free;
  placement.was_renamed = path_text(free->filename());
  return Raced::Retry;
}

// Runs `attempt` on the placement's target, never over an existing item: a target that turns
// out taken moves on as after_race says. Answers the final errno (0 on success, EEXIST when
// skipped or out of names) and sets `skipped`.
template <class Attempt>
int place_new(Placement& placement, ConflictResolution resolution, bool& skipped, Attempt&& attempt) {
  skipped = false;
  for (int tries = 0; tries < 64; ++tries) {
    platform::FsStatus done = attempt(placement.target);
    if (done) return 0;
    if (done.error() != EEXIST) return done.error();
    switch (after_race(placement, resolution)) {
      case Raced::Retry:
        continue;
      case Raced::Skipped:
        skipped = true;
        return EEXIST;
      case Raced::NoName:
        return EEXIST;
    }
  }
  return EEXIST;
}

FileOperation skipped_row(const Placement& placement) {
  return row(placement.source.native(), path_text(placement.target), true, "Skipped (file exists)");
}

// Under "replace", an item that is the source itself takes a free name instead of being
// trashed (it would otherwise be trashed before being read).
bool replace_onto_itself(Placement& placement) {
  auto source = stat_following(placement.source);
  auto target = stat_following(placement.target);
  if (!source || !target || !same_item(*source, *target)) return false;
  auto free = unique_destination_path(placement.folder, placement.name);
  if (!free) return false;
  placement.target = *free;
  placement.was_renamed = path_text(free->filename());
  placement.target_exists = false;
  return true;
}

struct TreeGuard {
  std::set<Identity> copying;  // source folders on the current path of the walk
  std::set<Identity> created;  // target folders this copy made
};

std::optional<Identity> identity_of(const fs::path& path) {
  auto info = stat_following(path);
  if (!info) return std::nullopt;
  return Identity{info->st_dev, info->st_ino};
}

Status copy_tree(const fs::path& source, const fs::path& target, TreeGuard& guard) {
  std::error_code error;
  fs::create_directories(target, error);
  if (error) return fail("Failed to create directory: " + io_error_text(error));
  if (auto made = identity_of(target)) guard.created.insert(*made);
  fs::directory_iterator entries(source, error);
  if (error) return fail("Failed to read directory: " + io_error_text(error));
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return fail(io_error_text(error));
    const fs::path entry = entries->path();
    const fs::path entry_target = target / entry.filename();
    auto info = stat_following(entry);
    if (info && S_ISDIR(info->st_mode)) {
      Identity id{info->st_dev, info->st_ino};
      if (guard.created.contains(id)) continue;  // this copy's own output, reached through a link
      if (guard.copying.contains(id)) {
        // A folder link back into the tree: following it would never end.
        std::error_code link_error;
        fs::path text = fs::read_symlink(entry, link_error);
        if (link_error) return fail("Failed to copy " + entry.native() + ": " + io_error_text(link_error));
        if (auto made = platform::make_symlink(text, entry_target); !made) {
          return fail("Failed to copy " + entry.native() + ": " + io_error_text(made.error()));
        }
        continue;
      }
      guard.copying.insert(id);
      QX_TRY_VOID(copy_tree(entry, entry_target, guard));
      guard.copying.erase(id);
      continue;
    }
    if (auto copied = platform::copy_file(entry, entry_target, platform::CopyTarget::CreateNew); !copied) {
      return fail("Failed to copy " + entry.native() + ": " + io_error_text(copied.error()));
    }
  }
  if (error) return fail(io_error_text(error));
  return {};
}

Status copy_tree_guarded(const fs::path& source, const fs::path& target) {
  TreeGuard guard;
  if (auto id = identity_of(source)) guard.copying.insert(*id);
  return copy_tree(source, target, guard);
}

// Copies a file, or a folder tree into a freshly claimed folder, never over an existing item
// unless `replacing`.
Result<void> copy_to_placement(Placement& placement, ConflictResolution resolution, bool replacing, bool& skipped) {
  skipped = false;
  if (is_dir(placement.source)) {
    if (!replacing || stat_itself(placement.target)) {
      int code = place_new(placement, resolution, skipped, [](const fs::path& t) { return platform::make_directory(t); });
      if (skipped) return {};
      if (code != 0) return fail(io_error_text(code));
    }
    return copy_tree_guarded(placement.source, placement.target);
  }
  if (replacing) {
    auto copied = platform::copy_file(placement.source, placement.target, platform::CopyTarget::Replace);
    if (!copied) return fail(io_error_text(copied.error()));
    return {};
  }
  int code = place_new(placement, resolution, skipped, [&](const fs::path& t) {
    return platform::copy_file(placement.source, t, platform::CopyTarget::CreateNew);
  });
  if (skipped) return {};
  if (code != 0) return fail(io_error_text(code));
  return {};
}

// Sends an existing file at the target to the trash before a replace; folders stay.
Status trash_existing_file(const fs::path& target) {
  auto info = stat_following(target);
  if (!info || S_ISDIR(info->st_mode)) return {};
  auto trashed = platform::move_to_trash(target);
  if (!trashed) return fail("Failed to move existing file to trash: " + trashed.error());
  return {};
}

FileOperation merge(const fs::path& source, const fs::path& target, bool moving, std::set<Identity>& merging) {
  const std::string source_text = path_text(source);
  const std::string target_text = path_text(target);
  std::error_code error;
  fs::directory_iterator entries(source, error);
  if (error) return row(source_text, target_text, false, "Failed to read source directory: " + io_error_text(error));
  bool success = true;
  std::vector<std::string> errors;
  std::vector<fs::path> listed;
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    listed.push_back(entries->path());
  }
  // Entries are listed first: a move changes the folder while it is being read.
  for (const fs::path& entry : listed) {
    const fs::path entry_target = target / entry.filename();
    auto entry_info = stat_following(entry);
    if (entry_info && S_ISDIR(entry_info->st_mode) && is_dir(entry_target)) {
      Identity id{entry_info->st_dev, entry_info->st_ino};
      if (!merging.insert(id).second) {
        success = false;
        errors.push_back(path_text(entry.filename()) + ": folder link leads back into the folder being merged");
        continue;
      }
      FileOperation sub = merge(entry, entry_target, moving, merging);
      merging.erase(id);
      if (!sub.success) {
        success = false;
        if (sub.error) errors.push_back(*sub.error);
      }
      continue;
    }
    FileOperation item = moving ? move_item(entry.native(), target, ConflictResolution::Replace)
                                : copy_item(entry.native(), target, ConflictResolution::Replace);
    if (!item.success) {
      success = false;
      if (item.error) errors.push_back(path_text(entry.filename()) + ": " + *item.error);
    }
  }
  if (moving && success) (void)platform::move_to_trash(source);
  std::optional<std::string> joined;
  for (const std::string& text : errors) joined = joined ? *joined + "; " + text : text;
  return row(source_text, target_text, success, std::move(joined));
}

FileOperation merge_top(const fs::path& source, const fs::path& target, bool moving) {
  std::set<Identity> merging;
  if (auto id = identity_of(source)) merging.insert(*id);
  return merge(source, target, moving, merging);
}

const char* kIntoItself = "cannot place a folder into itself or one of its own subfolders";

}  // namespace

std::optional<std::string> canonical_text(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return std::nullopt;
  return canonical.native();
}

std::optional<std::string> item_canonical_text(const fs::path& path) {
  auto own = stat_itself(path);
  if (!own || !S_ISLNK(own->st_mode)) return canonical_text(path);
  fs::path given = path;
  while (given.native().size() > 1 && given.native().ends_with("/")) given = given.native().substr(0, given.native().size() - 1);
  auto parent = canonical_text(given.parent_path().empty() ? fs::path(".") : given.parent_path());
  if (!parent) return std::nullopt;
  return (fs::path(*parent) / given.filename()).native();
}

Status check_destination(const fs::path& destination) {
  auto info = stat_following(destination);
  if (!info) return fail("Destination directory does not exist");
  if (!S_ISDIR(info->st_mode)) return fail("Destination is not a directory");
  return {};
}

Status copy_tree_entries(const fs::path& source, const fs::path& target) { return copy_tree_guarded(source, target); }

FileOperation copy_directory_recursive(const fs::path& source, const fs::path& target) {
  return merge_top(source, target, false);
}

FileOperation move_directory_recursive(const fs::path& source, const fs::path& target) {
  return merge_top(source, target, true);
}

FileOperation copy_item(const std::string& source, const fs::path& destination, ConflictResolution resolution) {
  auto resolved = resolve_target(source, destination, resolution);
  if (auto* done = std::get_if<FileOperation>(&resolved)) return std::move(*done);
  Placement placement = std::get<Placement>(std::move(resolved));
  bool replacing = false;
  if (resolution == ConflictResolution::Replace && placement.target_exists && !replace_onto_itself(placement)) {
    if (is_dir(placement.source) && is_dir(placement.target)) {
      if (is_same_or_inside(placement.target, placement.source)) {
        return row(source, path_text(placement.target), false, std::string("Copy failed: ") + kIntoItself);
      }
      return copy_directory_recursive(placement.source, placement.target);
    }
    if (auto trashed = trash_existing_file(placement.target); !trashed) {
      return row(source, path_text(placement.target), false, trashed.error());
    }
    replacing = true;
  }
  if (is_dir(placement.source) && is_same_or_inside(destination, placement.source)) {
    return row(source, path_text(placement.target), false, std::string("Copy failed: ") + kIntoItself);
  }
  bool skipped = false;
  auto copied = copy_to_placement(placement, resolution, replacing, skipped);
  if (skipped) return skipped_row(placement);
  if (!copied) return row(source, path_text(placement.target), false, "Copy failed: " + copied.error());
  return row(source, path_text(placement.target), true, std::nullopt, placement.was_renamed);
}

FileOperation move_item(const std::string& source, const fs::path& destination, ConflictResolution resolution) {
  auto resolved = resolve_target(source, destination, resolution);
  if (auto* done = std::get_if<FileOperation>(&resolved)) return std::move(*done);
  Placement placement = std::get<Placement>(std::move(resolved));
  bool replacing = false;
  if (resolution == ConflictResolution::Replace && placement.target_exists) {
    auto a = stat_itself(placement.source);
    auto b = stat_itself(placement.target);
    if (a && b && same_item(*a, *b)) return row(source, path_text(placement.target), true, std::nullopt);
    if (is_dir(placement.source) && is_dir(placement.target)) {
      if (is_same_or_inside(placement.target, placement.source)) {
        return row(source, path_text(placement.target), false, std::string("Move failed: ") + kIntoItself);
      }
      return move_directory_recursive(placement.source, placement.target);
    }
    if (auto trashed = trash_existing_file(placement.target); !trashed) {
      return row(source, path_text(placement.target), false, trashed.error());
    }
    replacing = true;
  }
  auto own = stat_itself(placement.source);
  if (own && S_ISDIR(own->st_mode) && is_same_or_inside(destination, placement.source)) {
    return row(source, path_text(placement.target), false, std::string("Move failed: ") + kIntoItself);
  }

  bool skipped = false;
  int code = 0;
  if (replacing) {
    auto renamed = platform::rename_replacing(placement.source, placement.target);
    code = renamed ? 0 : renamed.error();
  } else {
    code = place_new(placement, resolution, skipped,
                     [&](const fs::path& t) { return platform::rename_no_replace(placement.source, t); });
  }
  if (skipped) return skipped_row(placement);
  if (code == 0) return row(source, path_text(placement.target), true, std::nullopt, placement.was_renamed);
  if (code != EXDEV) return row(source, path_text(placement.target), false, "Move failed: " + io_error_text(code));

  // Another file system: copy, then send the source to the trash.
  auto copied = copy_to_placement(placement, resolution, replacing, skipped);
  if (skipped) return skipped_row(placement);
  if (!copied) return row(source, path_text(placement.target), false, "Copy failed: " + copied.error());
  if (auto trashed = platform::move_to_trash(placement.source); !trashed) {
    return row(source, path_text(placement.target), false,
               "Failed to move source to trash after copy: " + trashed.error(), placement.was_renamed);
  }
  return row(source, path_text(placement.target), true, std::nullopt, placement.was_renamed);
}

FileOperation link_item(const std::string& source, const fs::path& destination, ConflictResolution resolution) {
  auto resolved = resolve_target(source, destination, resolution);
  if (auto* done = std::get_if<FileOperation>(&resolved)) return std::move(*done);
  Placement placement = std::get<Placement>(std::move(resolved));
  if (resolution == ConflictResolution::Replace && placement.target_exists && !replace_onto_itself(placement)) {
    if (auto trashed = platform::move_to_trash(placement.target); !trashed) {
      return row(source, path_text(placement.target), false,
                 "Failed to remove existing item for replacement: " + trashed.error());
    }
  }
  std::error_code error;
  fs::path canonical = fs::canonical(placement.source, error);
  if (error) return row(source, "", false, "Failed to resolve path: " + io_error_text(error));
  if (!stat_following(placement.source)) {
    return row(source, "", false, "Failed to read source metadata: " + io_error_text(errno));
  }
  bool skipped = false;
  int code = place_new(placement, resolution, skipped,
                       [&](const fs::path& t) { return platform::make_symlink(canonical, t); });
  if (skipped) return skipped_row(placement);
  if (code != 0) return row(source, path_text(placement.target), false, io_error_text(code));
  return row(source, path_text(placement.target), true, std::nullopt, placement.was_renamed);
}

Result<std::vector<FileOperation>> copy_files(const std::vector<std::string>& sources, const std::string& destination,
                                              ConflictResolution resolution) {
  QX_TRY_VOID(check_destination(destination));
  std::vector<FileOperation> rows;
  for (const std::string& source : sources) rows.push_back(copy_item(source, destination, resolution));
  return rows;
}

Result<std::vector<FileOperation>> symlink_files(const std::vector<std::string>& sources,
                                                 const std::string& destination, ConflictResolution resolution) {
  QX_TRY_VOID(check_destination(destination));
  std::vector<FileOperation> rows;
  for (const std::string& source : sources) rows.push_back(link_item(source, destination, resolution));
  return rows;
}

Result<std::vector<FileOperation>> move_files(const std::vector<std::string>& sources, const std::string& destination,
                                              ConflictResolution resolution, const AfterMove& after_move) {
  QX_TRY_VOID(check_destination(destination));
  std::vector<FileOperation> rows;
  for (const std::string& source : sources) {
    std::optional<std::string> canonical = item_canonical_text(source);
    FileOperation moved = move_item(source, destination, resolution);
    if (after_move) after_move(moved, canonical);
    rows.push_back(std::move(moved));
  }
  return rows;
}

}  // namespace quorex::services::file_ops
