#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/file_ops/conflict_resolution.h"
#include "services/file_ops/operation_result.h"

namespace quorex::services::file_ops {

// The platform steps a transfer takes where a failure can strike part-way, replaceable so
// that failures can be injected.
struct TransferSteps {
  // A new regular file at `to` (never over an existing entry); an errno on failure.
  std::function<Result<void, int>(const std::filesystem::path& from, const std::filesystem::path& to, bool sync)>
      copy_file;
  // The native names in a folder; an errno when the folder cannot be read to its end.
  std::function<Result<std::vector<std::string>, int>(const std::filesystem::path& folder)> list_folder;
  // Told each step a replace has reached ("staged", "set aside", "placed"); none on disk.
  std::function<void(std::string_view step)> reached;
};

const TransferSteps& disk_transfer_steps();

// Links are single items throughout: what they point at is never copied, merged, moved or
// trashed in their place.

// "Destination directory does not exist" / "Destination is not a directory", or nothing.
Status check_destination(const std::filesystem::path& destination);

// One source placed into `destination` (an existing folder); never fails as a whole.
FileOperation copy_item(const std::string& source, const std::filesystem::path& destination,
                        ConflictResolution resolution, const TransferSteps& steps = disk_transfer_steps());
FileOperation move_item(const std::string& source, const std::filesystem::path& destination,
                        ConflictResolution resolution, const TransferSteps& steps = disk_transfer_steps());
FileOperation link_item(const std::string& source, const std::filesystem::path& destination,
                        ConflictResolution resolution);

// Copies a folder tree into `target` (created with its parents); links inside are copied as
// links, FIFOs, sockets and devices as new nodes of their kind.
// With `sync` every copied file and the folders are flushed to disk.
Status copy_tree_entries(const std::filesystem::path& source, const std::filesystem::path& target,
                         const TransferSteps& steps = disk_transfer_steps(), bool sync = false);

// The merges of "replace" when source and target are both folders (links never count as
// folders here). A folder that cannot be read to its end fails the row and is not trashed.
FileOperation copy_directory_recursive(const std::filesystem::path& source, const std::filesystem::path& target,
                                       const TransferSteps& steps = disk_transfer_steps());
FileOperation move_directory_recursive(const std::filesystem::path& source, const std::filesystem::path& target,
                                       const TransferSteps& steps = disk_transfer_steps());

// The destination check, then one row per source, in order. The staged files that a killed
// copy or save left in the destination are removed first (also by `move_files`).
Result<std::vector<FileOperation>> copy_files(const std::vector<std::string>& sources, const std::string& destination,
                                              ConflictResolution resolution);
Result<std::vector<FileOperation>> symlink_files(const std::vector<std::string>& sources,
                                                 const std::string& destination, ConflictResolution resolution);

// Called after each source's move with its row and, for a folder or a link to one, its
// canonical path resolved before the move (none for other items or when that failed); it may
// change the row.
using AfterMove = std::function<void(FileOperation& row, const std::optional<std::string>& canonical_source)>;

Result<std::vector<FileOperation>> move_files(const std::vector<std::string>& sources, const std::string& destination,
                                              ConflictResolution resolution, const AfterMove& after_move);

// The canonical form of a path as text, or none when it cannot be resolved.
std::optional<std::string> canonical_text(const std::filesystem::path& path);

// The canonical path of the item itself: for a link, its resolved folder and its own name
// (a link moves or goes to the trash by itself; what it points at stays).
std::optional<std::string> item_canonical_text(const std::filesystem::path& path);

}  // namespace quorex::services::file_ops
