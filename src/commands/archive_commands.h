/*
 * Declares the archive commands, which take their arguments by value and report every failure
 * through `Result`. Paths and format names arrive as plain strings, and an absent option is
 * settled in the command or by the service it calls.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "services/archive/archive_extract.h"
#include "services/archive/archive_preview.h"

namespace quorex::commands {

// Fails unless `archive_path` leads to a regular file. `max_entries` goes through `preview_cap`,
// which also settles the limit when the caller gives none.
Result<services::archive::ArchivePreview> get_archive_preview_cmd(std::string archive_path,
                                                                  std::optional<std::uint32_t> max_entries);
Result<bool> archive_needs_password_cmd(std::string archive_path);
// With `scan_id`, `cancel_folder_scan_cmd` on the same id stops the extraction.
Result<services::archive::ExtractResult> extract_archive_cmd(std::string archive_path,
                                                             std::optional<std::string> dest_path,
                                                             std::optional<std::string> password,
                                                             std::optional<std::string> scan_id);
// An existing `output_path` is refused unless `overwrite` is true.
Result<std::string> compress_cmd(std::vector<std::string> paths, std::string output_path, std::string format,
                                 std::optional<std::string> password, std::optional<bool> overwrite);

}  // namespace quorex::commands
