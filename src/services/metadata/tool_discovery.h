#pragma once

// Finding the sidecar programs of the metadata service: ffmpeg, ffprobe and ExifTool, each
// taken from beside the program's executable first, else from the search path, and used only
// when it answers its version query.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/metadata/media_tool_status.h"

namespace quorex::metadata {

// Version queries answer at once; the limit keeps a tool that hangs from holding up its caller.
inline constexpr std::chrono::milliseconds kVersionLimit{10'000};

// Where to look: the folder of the running executable, the source tree's "binaries" folder
// (debug builds only), the search path's value, and how long a version query may take.
struct ToolSearch {
  std::optional<std::filesystem::path> program_dir;
  std::string search_path;
  std::optional<std::filesystem::path> dev_dir;
  std::chrono::milliseconds version_limit = kVersionLimit;
};

// This process's executable folder and PATH, and in debug builds the source tree's
// "binaries" folder.
ToolSearch current_tool_search();

// The installed sidecar names of a tool, in the order they are tried: the tool's name with
// the build's target appended ("exiftool-x86_64-unknown-linux-gnu"), then the bare name.
std::vector<std::string> sidecar_names(std::string_view tool);

// The first executable regular file named `name` in the search path's folders. Empty and
// relative entries are passed over, so the current folder is never searched.
std::optional<std::filesystem::path> find_on_search_path(std::string_view search_path, std::string_view name);

// Whether `program` is a regular file that runs `version_arg` with exit code 0 within
// `limit`; also its standard output then, invalid UTF-8 replaced by U+FFFD.
std::optional<std::string> probe_version(const std::filesystem::path& program, std::string_view version_arg,
                                         std::chrono::milliseconds limit = kVersionLimit);

// The first sidecar candidate (beside the program, then in the development folder) that
// answers `version_arg`.
std::optional<std::filesystem::path> find_bundled_sidecar(const ToolSearch& search, std::string_view tool,
                                                          std::string_view version_arg);

// The sidecar beside the program when it answers "-version", else the first ffmpeg on the
// search path when that one does.
std::optional<std::filesystem::path> find_ffmpeg(const ToolSearch& search);

// ffprobe: the sidecar beside the program, else the one in ffmpeg's folder, else the first on
// the search path; found only when it answers "-version", whose first line is the version.
MediaToolStatus probe_ffprobe_status(const ToolSearch& search, const std::optional<std::filesystem::path>& ffmpeg);

// The first sidecar candidate that answers "-ver", else the first exiftool on the search path
// when it does.
std::optional<std::filesystem::path> find_exiftool(const ToolSearch& search);

// ffmpeg and ExifTool as `find_ffmpeg` and `find_exiftool` find them, kept for the rest of the
// run while the search's folders and the file found stay the same (a changed or removed file is
// searched again); one search at a time, its answer shared by the callers that came meanwhile.
// The start-up search of the metadata service goes through them, so a thumbnail finds ffmpeg
// without probing it again.
std::optional<std::filesystem::path> remembered_ffmpeg(const ToolSearch& search);
std::optional<std::filesystem::path> remembered_exiftool(const ToolSearch& search);

}  // namespace quorex::metadata
