#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex {

inline constexpr unsigned kDurableFileMode = 0644;

// Replaces `target` whole: writes a temporary sibling named `temp_name` in the same folder,
// syncs it, moves it over the target and syncs the folder, so a crash leaves either the old
// or the new content. The temporary file is removed when a step fails.
// Failures read "Failed to <step> <path>: <io error>".
// A `mode` other than the usual one is set exactly, whatever the umask.
Status write_file_durably(const std::filesystem::path& target, std::string_view bytes, const std::string& temp_name,
                          unsigned mode = kDurableFileMode);

// The same, telling which step failed, for callers that word each step's failure.
struct DurableWriteError {
  enum class Step { Create, Write, Sync, Close, Replace, SyncFolder };
  Step step;
  std::filesystem::path path;
  std::string cause;  // the I/O error text
  std::string message() const;
};
Result<void, DurableWriteError> write_file_durably_in_steps(const std::filesystem::path& target,
                                                            std::string_view bytes, const std::string& temp_name,
                                                            unsigned mode = kDurableFileMode);

// Flushes a folder's entries (a rename or a new file in it) to disk.
Status sync_directory(const std::filesystem::path& folder);

// ".<prefix><random uuid>.tmp"-style names for temporary siblings: `prefix` + uuid + `suffix`.
std::string temporary_name(std::string_view prefix, std::string_view suffix = ".tmp");

}  // namespace quorex
