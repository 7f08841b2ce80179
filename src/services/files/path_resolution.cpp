/*
 * Turns typed text into the path of an existing folder, and looks up link information for a batch
 * of paths. Both check the text before asking the file system about it.
 */
#include "services/files/path_resolution.h"

#include "core/unicode.h"
#include "core/utf8.h"
#include "platform/known_folders.h"
#include "services/files/path_argument.h"

namespace quorex::files {

Result<std::string> resolve_explorer_directory(std::string_view typed) {
  QX_TRY_VOID(check_path_text(typed));
  std::string_view text = trim_unicode_space(typed);
  if (text.empty()) return fail("Path is empty");
  // The length test keeps a single quote character from counting as both ends. An empty quoted
  // text passes on and is refused below as not absolute.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  auto home = platform::known_folder(platform::KnownFolder::Home);
  if (!home) return fail("Home directory is not available");

  std::string candidate;
  if (text == "~") {
    candidate = home->string();
  } else if (text.starts_with("~/") || text.starts_with("~\\")) {
    std::string_view rest = text.substr(2);
    // A second slash makes the rest absolute, so "~//tmp" gives "/tmp" and not a folder below
    // home.
    candidate = rest.starts_with('/') ? std::string(rest) : join_path(home->string(), rest);
  } else {
    candidate = std::string(text);
  }

  // A relative text would be looked up in the core's working folder, which nobody chose.
  if (!candidate.starts_with('/')) return fail("Directory does not exist");
  auto status = platform::file_status(candidate, platform::Follow::yes);
  if (!status) return fail("Directory does not exist");
  if (status->kind != platform::FileKind::directory) return fail("Path is not a directory");
  if (auto canonical = platform::canonical_path(candidate)) return to_utf8_lossy(*canonical);
  return to_utf8_lossy(candidate);
}

std::map<std::string, PathLinkInfo> read_paths_link_info(const std::vector<std::string>& paths) {
  std::map<std::string, PathLinkInfo> out;
  for (const auto& path : paths) {
    // A refused path gets the default answer without a lookup; a repeated path overwrites its own
    // entry.
    out[path] = check_absolute_path(path) ? read_symlink_info(path) : PathLinkInfo{};
  }
  return out;
}

}  // namespace quorex::files
