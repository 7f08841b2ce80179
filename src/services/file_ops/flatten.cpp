/*
 * Moves the entries of a folder one level up and then sends the folder to the trash. The folder is
 * listed in full first, then move_up takes the entries one by one, and the first failure ends the
 * run without undoing earlier moves. Each move is noted twice: in `moves` for the answer and in
 * `told` for the report, which is also called when a move fails.
 */
#include "services/file_ops/flatten.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/io_error.h"
#include "platform/file_ops.h"
#include "platform/trash.h"
#include "services/file_ops/conflict_resolution.h"
#include "services/file_ops/path_text.h"
#include "services/file_ops/transfer.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

void serialize_moved_path(json::Writer& w, const FlattenMove& move) {
  w.begin_object();
  w.key("from");
  w.string(move.from);
  w.key("to");
  w.string(move.to);
  w.key("is_file");
  w.boolean(move.is_file);
  w.key("is_dir");
  w.boolean(move.is_dir);
  w.end_object();
}

namespace {

std::string moved_before(std::size_t count) {
  return count == 1 ? "1 entry was moved before the failure" : std::to_string(count) + " entries were moved before the failure";
}

// Moves one entry to a free name in `parent`; answers the new path or errno.
Result<fs::path, int> move_up(const fs::path& entry, const fs::path& parent, const std::string& name) {
  // Another process can take the name between the search and the rename. EEXIST then leads to a
  // new search, at most 64 times; any other error is final.
  for (int tries = 0; tries < 64; ++tries) {
    auto target = unique_destination_path(parent, name);
    if (!target) return tl::unexpected<int>(EEXIST);
    auto renamed = platform::rename_no_replace(entry, *target);
    if (renamed) return *target;
    if (renamed.error() != EEXIST) return tl::unexpected<int>(renamed.error());
  }
  return tl::unexpected<int>(EEXIST);
}

}  // namespace

Result<std::vector<FlattenMove>> flatten_directory(const std::string& path, const FlattenReport& report) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("Directory does not exist");
  if (!S_ISDIR(info.st_mode)) return fail("Path is not a directory");
  fs::path folder = fs::path(path).lexically_normal();
  // A trailing separator survives normalising, and the parent of "/a/b/" is "/a/b", the folder
  // itself. Dropping the separator first makes the parent "/a".
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  fs::path parent = folder.parent_path();
  // Refuses "/" and also a bare relative name such as "docs", whose parent is empty.
  if (!folder.has_relative_path() || parent.empty() || parent == folder) return fail("Directory has no parent");

  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return fail("Failed to read directory: " + io_error_text(error));
  std::vector<fs::path> entries;
  for (fs::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) break;
    entries.push_back(listing->path());
  }

  // Resolved before anything moves; the entries' own names are appended as they go.
  std::optional<std::string> canonical_folder = canonical_text(folder);
  std::vector<FlattenMove> moves;
  std::vector<MovedPath> told;
  auto fail_after = [&](std::string text) -> Result<std::vector<FlattenMove>> {
    if (!moves.empty()) text += " (" + moved_before(moves.size()) + ")";
    if (report) {
      if (auto reported = report(told); !reported) text += "; " + reported.error();
    }
    return fail(std::move(text));
  };
  // A listing that broke off ends here, before any move, so a partly read folder is neither
  // emptied nor trashed.
  if (error) return fail_after(io_error_text(error));

  for (const fs::path& entry : entries) {
    // The type is read before the move, while the entry is still at this path.
    struct stat own {};
    if (::lstat(entry.c_str(), &own) != 0) return fail_after(io_error_text(errno));
    const std::string name = entry.filename().native();
    auto target = move_up(entry, parent, name);
    if (!target) {
      // EEXIST can mean that all numbered names are taken or that every try lost its name to
      // someone else; a second search tells which.
      std::string cause = target.error() == EEXIST && !unique_destination_path(parent, name)
                              ? "no free name left for " + to_utf8_lossy(name)
                              : io_error_text(target.error());
      return fail_after("Failed to move " + path_text(entry) + ": " + cause);
    }
    moves.push_back({path_text(entry), path_text(*target), S_ISREG(own.st_mode), S_ISDIR(own.st_mode)});
    if (canonical_folder) told.push_back({(fs::path(*canonical_folder) / entry.filename()).native(), target->native()});
  }
  (void)platform::move_to_trash(folder);
  // The answer of the trash is dropped, so a folder that stays behind does not fail the flatten.
  if (report) QX_TRY_VOID(report(told));
  return moves;
}

}  // namespace quorex::services::file_ops
