#include "services/file_ops/transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/staged_name.h"
#include "core/utf8.h"
#include "platform/file_ops.h"
#include "platform/file_status.h"
#include "platform/staged_file.h"
#include "platform/trash.h"
#include "services/file_ops/path_text.h"
#include "services/filesystem/atomic_write.h"
#include "services/filesystem/staged_settle.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

namespace {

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

// A real folder, never a link to one.
bool is_dir(const fs::path& path) {
  auto info = stat_itself(path);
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
  std::string name;  // native bytes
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

enum class SourceCheck { Itself, Followed };

// The target of one source, or the row that ends it (missing source, skipped, no free name).
// Copies and moves take a link as the item it is; a link to be made needs what it points at.
std::variant<Placement, FileOperation> resolve_target(const std::string& source, const fs::path& folder,
                                                      ConflictResolution resolution, SourceCheck check) {
  const bool exists = check == SourceCheck::Itself ? stat_itself(source).has_value() : stat_following(source).has_value();
  if (!exists) return row(source, "", false, "Source does not exist");
  std::string name = final_name(source);
  if (name.empty()) return row(source, "", false, "Invalid source path");
  Placement placement{source, folder, name, folder / name};
  if (!stat_itself(placement.target)) return placement;
  placement.target_exists = true;
  switch (resolution) {
    case ConflictResolution::Skip:
      return row(source, path_text(placement.target), true, "Skipped (file exists)");
    case ConflictResolution::Rename: {
      auto free = unique_destination_path(folder, name);
      if (!free) return row(source, "", false, "No free name left for " + to_utf8_lossy(name));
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
  auto source = stat_itself(placement.source);
  auto target = stat_itself(placement.target);
  if (!source || !target || !same_item(*source, *target)) return false;
  auto free = unique_destination_path(placement.folder, placement.name);
  if (!free) return false;
  placement.target = *free;
  placement.was_renamed = path_text(free->filename());
  placement.target_exists = false;
  return true;
}

void remove_created(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);  // never follows links
}

// Creates one new item at `target` as a copy of `source`, whatever its kind; a folder that
// fails part-way is removed again. Answers the errno of a single-item copy in `code`, else
// the tree copy's text.
Status copy_new_item(const fs::path& source, const fs::path& target, bool sync, const TransferSteps& steps, int& code) {
  code = 0;
  auto info = stat_itself(source);
  if (!info) {
    code = errno;
    return fail(io_error_text(code));
  }
  platform::FsStatus made;
  if (S_ISDIR(info->st_mode)) {
    made = platform::make_directory(target);
    if (made) {
      auto copied = copy_tree_entries(source, target, steps, sync);
      if (!copied) remove_created(target);
      return copied;
    }
  } else if (S_ISLNK(info->st_mode)) {
    made = platform::copy_link(source, target);
  } else if (S_ISREG(info->st_mode)) {
    made = steps.copy_file(source, target, sync);
  } else {
    made = platform::copy_special_file(source, target);
  }
  if (made) return {};
  code = made.error();
  // What a failed copy left at its own new name would pass for the whole item.
  if (code != EEXIST) ::unlink(target.c_str());
  return fail(io_error_text(code));
}

}  // namespace

Status copy_tree_entries(const fs::path& source, const fs::path& target, const TransferSteps& steps, bool sync) {
  std::error_code error;
  fs::create_directories(target, error);
  if (error) return fail("Failed to create directory: " + io_error_text(error));
  auto names = steps.list_folder(source);
  if (!names) return fail("Failed to read directory: " + io_error_text(names.error()));
  for (const std::string& name : *names) {
    const fs::path entry = source / name;
    int code = 0;
    auto copied = copy_new_item(entry, target / name, sync, steps, code);
    if (copied) continue;
    if (code == 0) return copied;  // a sub-tree's own message
    return fail("Failed to copy " + path_text(entry) + ": " + copied.error());
  }
  if (sync) (void)platform::sync_path(target);
  return {};
}

namespace {

// Copies a file, link or folder tree to a freshly claimed name, never over an existing item.
Result<void> copy_to_placement(Placement& placement, ConflictResolution resolution, bool sync,
                               const TransferSteps& steps, bool& skipped) {
  std::optional<std::string> tree_error;
  int code = place_new(placement, resolution, skipped, [&](const fs::path& t) -> platform::FsStatus {
    int item_code = 0;
    auto copied = copy_new_item(placement.source, t, sync, steps, item_code);
    if (copied) return {};
    if (item_code != 0) return tl::unexpected<int>(item_code);
    tree_error = copied.error();
    return tl::unexpected<int>(EIO);
  });
  if (skipped) return {};
  if (tree_error) return fail(*tree_error);
  if (code != 0) return fail(io_error_text(code));
  if (sync) (void)platform::sync_path(placement.folder);
  return {};
}

void reach(const TransferSteps& steps, std::string_view step) {
  if (steps.reached) steps.reached(step);
}

// "replace" of anything but two folders: the copy is made whole under a staged name beside
// the target and synced; the old item is moved aside under its own staged name, the copy takes
// the name, and only then does the old item go to the trash. A failure before that puts the
// old item back; a process killed on the way is settled by `settle_staged_names`.
std::optional<FileOperation> replace_by_copy(const Placement& placement, const TransferSteps& steps) {
  const std::string source = placement.source.native();
  const std::string shown = path_text(placement.target);
  if (is_dir(placement.target) && !is_dir(placement.source)) {
    return row(source, shown, false, "Copy failed: " + io_error_text(EISDIR));
  }
  const std::string name = placement.target.filename().native();
  const fs::path staged = placement.folder / staged_name(name, staged_kind::replace);
  const fs::path aside = placement.folder / staged_name(name, staged_kind::replaced);
  LiveStagedNames live({staged, aside});
  int code = 0;
  if (auto copied = copy_new_item(placement.source, staged, true, steps, code); !copied) {
    return row(source, shown, false, "Copy failed: " + copied.error());
  }
  (void)platform::sync_path(placement.folder);
  reach(steps, "staged");
  if (auto moved = platform::rename_no_replace(placement.target, aside); !moved) {
    remove_created(staged);
    return row(source, shown, false, "Failed to move existing file to trash: " + io_error_text(moved.error()));
  }
  reach(steps, "set aside");
  if (auto placed = platform::rename_no_replace(staged, placement.target); !placed) {
    (void)platform::rename_no_replace(aside, placement.target);
    remove_created(staged);
    return row(source, shown, false, "Copy failed: " + io_error_text(placed.error()));
  }
  (void)platform::sync_path(placement.folder);
  reach(steps, "placed");
  if (auto trashed = platform::move_to_trash_as(aside, placement.target); !trashed) {
    // The old item takes its name back; the copy goes.
    if (platform::rename_no_replace(placement.target, staged) &&
        platform::rename_no_replace(aside, placement.target)) {
      remove_created(staged);
    }
    return row(source, shown, false, "Failed to move existing file to trash: " + trashed.error());
  }
  (void)platform::sync_path(placement.folder);
  return std::nullopt;
}

// Sends an existing item at the target to the trash before a replacing rename; real folders stay.
Status trash_existing_item(const fs::path& target) {
  auto info = stat_itself(target);
  if (!info || S_ISDIR(info->st_mode)) return {};
  auto trashed = platform::move_to_trash(target);
  if (!trashed) return fail("Failed to move existing file to trash: " + trashed.error());
  return {};
}

Result<std::vector<std::string>, int> list_folder_on_disk(const fs::path& folder) {
  auto opened = platform::Directory::open(folder.native());
  if (!opened) return tl::unexpected<int>(opened.error());
  std::vector<std::string> names;
  while (true) {
    auto item = opened->next();
    if (!item) return tl::unexpected<int>(item.error());
    if (!*item) return names;
    names.emplace_back((*item)->view());
  }
}

FileOperation merge(const fs::path& source, const fs::path& target, bool moving, const TransferSteps& steps) {
  const std::string source_text = path_text(source);
  const std::string target_text = path_text(target);
  // Entries are listed first: a move changes the folder while it is being read. A listing
  // that breaks off part-way touches nothing, so the unlisted rest is never trashed.
  auto names = steps.list_folder(source);
  if (!names) {
    return row(source_text, target_text, false, "Failed to read source directory: " + io_error_text(names.error()));
  }
  settle_staged_names(target);
  bool success = true;
  std::vector<std::string> errors;
  for (const std::string& name : *names) {
    const fs::path entry = source / name;
    const fs::path entry_target = target / name;
    if (is_dir(entry) && is_dir(entry_target)) {
      FileOperation sub = merge(entry, entry_target, moving, steps);
      if (!sub.success) {
        success = false;
        if (sub.error) errors.push_back(*sub.error);
      }
      continue;
    }
    FileOperation item = moving ? move_item(entry.native(), target, ConflictResolution::Replace, steps)
                                : copy_item(entry.native(), target, ConflictResolution::Replace, steps);
    if (!item.success) {
      success = false;
      if (item.error) errors.push_back(to_utf8_lossy(name) + ": " + *item.error);
    }
  }
  if (moving && success) (void)platform::move_to_trash(source);
  std::optional<std::string> joined;
  for (const std::string& text : errors) joined = joined ? *joined + "; " + text : text;
  return row(source_text, target_text, success, std::move(joined));
}

// Many sources, each to a name of its own that nothing holds yet, are copied by several
// threads, each over one contiguous run; otherwise one by one, so that the free names a clash
// takes stay in the sources' order.
constexpr std::size_t kSourcesPerThread = 256;
constexpr std::size_t kMaxCopyThreads = 4;

std::size_t copy_thread_count(const std::vector<std::string>& sources, const fs::path& destination,
                              ConflictResolution resolution) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t threads = std::clamp<std::size_t>(sources.size() / kSourcesPerThread, 1, std::min(kMaxCopyThreads, cores));
  if (threads == 1 || resolution == ConflictResolution::Replace) return 1;
  std::unordered_set<std::string> names;
  names.reserve(sources.size());
  for (const std::string& source : sources) {
    std::string name = final_name(source);
    if (name.empty()) continue;
    if (stat_itself(destination / name) || !names.insert(std::move(name)).second) return 1;
  }
  return threads;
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

const TransferSteps& disk_transfer_steps() {
  static const TransferSteps steps{
      [](const fs::path& from, const fs::path& to, bool sync) {
        return platform::copy_file(from, to, sync ? platform::Sync::yes : platform::Sync::no);
      },
      list_folder_on_disk};
  return steps;
}

FileOperation copy_directory_recursive(const fs::path& source, const fs::path& target, const TransferSteps& steps) {
  return merge(source, target, false, steps);
}

FileOperation move_directory_recursive(const fs::path& source, const fs::path& target, const TransferSteps& steps) {
  return merge(source, target, true, steps);
}

FileOperation copy_item(const std::string& source, const fs::path& destination, ConflictResolution resolution,
                        const TransferSteps& steps) {
  auto resolved = resolve_target(source, destination, resolution, SourceCheck::Itself);
  if (auto* done = std::get_if<FileOperation>(&resolved)) return std::move(*done);
  Placement placement = std::get<Placement>(std::move(resolved));
  const bool folder = is_dir(placement.source);
  if (folder && is_same_or_inside(destination, placement.source)) {
    return row(source, path_text(placement.target), false, std::string("Copy failed: ") + kIntoItself);
  }
  if (resolution == ConflictResolution::Replace && placement.target_exists && !replace_onto_itself(placement)) {
    if (folder && is_dir(placement.target)) return copy_directory_recursive(placement.source, placement.target, steps);
    if (auto failed = replace_by_copy(placement, steps)) return std::move(*failed);
    return row(source, path_text(placement.target), true, std::nullopt);
  }
  bool skipped = false;
  auto copied = copy_to_placement(placement, resolution, false, steps, skipped);
  if (skipped) return skipped_row(placement);
  if (!copied) return row(source, path_text(placement.target), false, "Copy failed: " + copied.error());
  return row(source, path_text(placement.target), true, std::nullopt, placement.was_renamed);
}

FileOperation move_item(const std::string& source, const fs::path& destination, ConflictResolution resolution,
                        const TransferSteps& steps) {
  // Most moves are a rename onto a free name: tried first, and any failure (a taken name,
  // another file system, a folder into itself, a missing source) leaves nothing changed and
  // takes the whole way below, which answers it.
  if (resolution != ConflictResolution::Replace) {
    if (const std::string name = final_name(source); !name.empty()) {
      const fs::path target = destination / name;
      if (platform::rename_no_replace(source, target)) return row(source, path_text(target), true, std::nullopt);
    }
  }
  auto resolved = resolve_target(source, destination, resolution, SourceCheck::Itself);
  if (auto* done = std::get_if<FileOperation>(&resolved)) return std::move(*done);
  Placement placement = std::get<Placement>(std::move(resolved));
  const bool folder = is_dir(placement.source);
  if (folder && is_same_or_inside(destination, placement.source)) {
    return row(source, path_text(placement.target), false, std::string("Move failed: ") + kIntoItself);
  }
  auto trash_source_after_copy = [&]() -> FileOperation {
    if (auto trashed = platform::move_to_trash(placement.source); !trashed) {
      return row(source, path_text(placement.target), false,
                 "Failed to move source to trash after copy: " + trashed.error(), placement.was_renamed);
    }
    return row(source, path_text(placement.target), true, std::nullopt, placement.was_renamed);
  };

  bool replacing = false;
  if (resolution == ConflictResolution::Replace && placement.target_exists) {
    auto a = stat_itself(placement.source);
    auto b = stat_itself(placement.target);
    if (a && b && same_item(*a, *b)) return row(source, path_text(placement.target), true, std::nullopt);
    if (folder && is_dir(placement.target)) return move_directory_recursive(placement.source, placement.target, steps);
    auto folder_info = stat_following(destination);
    if (a && folder_info && a->st_dev != folder_info->st_dev) {
      // Another file system: nothing at the target goes until the copy is whole.
      if (auto failed = replace_by_copy(placement, steps)) return std::move(*failed);
      return trash_source_after_copy();
    }
    if (auto trashed = trash_existing_item(placement.target); !trashed) {
      return row(source, path_text(placement.target), false, trashed.error());
    }
    replacing = true;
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

  // Another file system: copy (links stay links), then send the source to the trash.
  auto copied = copy_to_placement(placement, resolution, true, steps, skipped);
  if (skipped) return skipped_row(placement);
  if (!copied) return row(source, path_text(placement.target), false, "Copy failed: " + copied.error());
  return trash_source_after_copy();
}

FileOperation link_item(const std::string& source, const fs::path& destination, ConflictResolution resolution) {
  auto resolved = resolve_target(source, destination, resolution, SourceCheck::Followed);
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
  settle_staged_names(destination);
  std::vector<FileOperation> rows(sources.size());
  const std::size_t threads = copy_thread_count(sources, destination, resolution);
  const std::size_t per_thread = (sources.size() + threads - 1) / threads;
  auto run = [&](std::size_t begin) {
    const std::size_t end = std::min(sources.size(), begin + per_thread);
    for (std::size_t i = begin; i < end; ++i) rows[i] = copy_item(sources[i], destination, resolution);
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(run, t * per_thread);
      } catch (const std::system_error&) {
        run(t * per_thread);  // no thread to be had: this one does the run
      }
    }
    run(0);
  }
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
  settle_staged_names(destination);
  std::vector<FileOperation> rows;
  rows.reserve(sources.size());
  // Most moves are a rename of a name in one open folder to the same name in another: the
  // folders are opened once, not looked up again for every item.
  std::optional<platform::Directory> target_folder;
  if (resolution != ConflictResolution::Replace) {
    if (auto opened = platform::Directory::open(destination, 0)) target_folder.emplace(std::move(*opened));
  }
  std::string source_parent;
  std::optional<platform::Directory> source_folder;
  const std::string prefix = destination.ends_with('/') ? destination : destination + "/";
  for (const std::string& source : sources) {
    const auto slash = source.rfind('/');
    const bool plain_name = target_folder && slash != std::string::npos && slash + 1 < source.size() &&
                            !source.ends_with("/.") && !source.ends_with("/..");
    if (plain_name) {
      std::string parent = slash == 0 ? std::string("/") : source.substr(0, slash);
      if (!source_folder || parent != source_parent) {
        source_folder.reset();
        if (auto opened = platform::Directory::open(parent, 0)) source_folder.emplace(std::move(*opened));
        source_parent = std::move(parent);
      }
    }
    const char* name = source.c_str() + slash + 1;
    const bool by_name = plain_name && source_folder;
    // Resolving the path costs a look-up per component: only for a folder (or a link to one)
    // and a caller that is told.
    std::optional<std::string> canonical;
    if (after_move) {
      bool folder = false;
      if (by_name) {
        auto info = source_folder->status_of(name, platform::Follow::yes);
        folder = info && info->kind == platform::FileKind::directory;
      } else {
        auto info = stat_following(source);
        folder = info && S_ISDIR(info->st_mode);
      }
      if (folder) canonical = item_canonical_text(source);
    }
    FileOperation moved;
    if (by_name && source_folder->move_to(name, *target_folder, name)) {
      moved = row(source, to_utf8_lossy(prefix + name), true, std::nullopt);
    } else {
      moved = move_item(source, destination, resolution);
    }
    if (moved.success) platform::forget_trash_entry(source);
    if (after_move) after_move(moved, canonical);
    rows.push_back(std::move(moved));
  }
  return rows;
}

}  // namespace quorex::services::file_ops
