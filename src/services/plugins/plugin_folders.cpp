/*
 * Locates the plugins folder in Quorex Home, lists the plug-ins in it and returns their files as
 * checked UTF-8 text. Both readers go through read_checked, which finds the root without creating
 * it, lets plugin_file_path turn the id and file name into a canonical path, and then reads under
 * the size limit. Nothing is cached, so a call sees the disk as it is at that moment. Failures
 * come back as values that carry a finished message.
 */
#include "services/plugins/plugin_folders.h"

#include <algorithm>
#include <system_error>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/quorex_home.h"
#include "core/utf8.h"
#include "platform/file_status.h"
#include "services/plugins/plugin_rules.h"

namespace quorex::services::plugins {

namespace {

// Links are followed, so a plug-in folder that is itself a link to a folder counts. A path whose
// status cannot be read counts as no folder.
bool folder_at(const std::filesystem::path& path) {
  auto status = platform::file_status(path.native(), platform::Follow::yes);
  return status && status->kind == platform::FileKind::directory;
}

bool regular_file_at(const std::filesystem::path& path) {
  auto status = platform::file_status(path.native(), platform::Follow::yes);
  return status && status->kind == platform::FileKind::regular;
}

// Both paths must be canonical, since this only compares text. The slash test keeps siblings
// apart: for the folder "/p/a", the path "/p/ab/x" has 'b' at index 4 and is refused. "/p/a/"
// fails the size test, which also keeps that index in range.
bool inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

bool transient_name(std::string_view name) {
  return name.ends_with(kInstallStagingSuffix) || name.ends_with(kUninstallStagingSuffix) ||
         name.ends_with(kBackupSuffix);
}

enum class ReadFailure { home, resolve, read };
struct FileReadFailure {
  ReadFailure kind;
  std::string message;
};

// The kind of failure travels with the message because the two readers word the same failure
// differently.
Result<std::string, FileReadFailure> read_checked(std::string_view id, std::string_view filename) {
  auto root = plugins_root();
  if (!root) return tl::unexpected(FileReadFailure{ReadFailure::home, root.error()});
  auto path = plugin_file_path(*root, id, filename);
  if (!path) return tl::unexpected(FileReadFailure{ReadFailure::resolve, path.error()});
  auto bytes = read_file_bytes(*path, kPluginFileLimit);
  if (!bytes) return tl::unexpected(FileReadFailure{ReadFailure::read, io_error_text(bytes.error())});
  if (auto bad = first_utf8_error(*bytes)) return tl::unexpected(FileReadFailure{ReadFailure::read, bad->describe()});
  return std::move(*bytes);
}

}  // namespace

Result<std::filesystem::path> plugins_root() { return QX_TRY(home::resolve_quorex_home()) / "plugins"; }

Result<std::filesystem::path> plugins_dir() {
  auto path = QX_TRY(plugins_root());
  // An error while probing counts as absent; create_directories then runs, and its error is the
  // one reported.
  if (std::error_code probe; std::filesystem::exists(path, probe)) return path;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return fail("Failed to create plugins dir: " + io_error_text(error));
  return path;
}

Result<std::filesystem::path> plugin_file_path(const std::filesystem::path& plugins_folder, std::string_view id,
                                               std::string_view filename) {
  QX_TRY_VOID(validate_plugin_id(id));
  QX_TRY_VOID(validate_install_filename(filename));
  const auto folder = plugins_folder / id;
  if (!folder_at(folder)) return fail("Plugin directory not found: " + std::string(id));
  const auto not_found = [&] { return fail("Plugin file not found: " + std::string(id) + "/" + std::string(filename)); };
  // Folder and file are both resolved, so a link standing for the whole plug-in folder moves both
  // alike and is not taken for a way out.
  auto canonical_folder = platform::canonical_path(folder.native());
  auto canonical_file = platform::canonical_path((folder / filename).native());
  if (!canonical_folder || !canonical_file) return not_found();
  // A link inside the plug-in that leads out of its folder serves nothing.
  if (!inside(*canonical_file, *canonical_folder) || !regular_file_at(*canonical_file)) return not_found();
  return std::filesystem::path(*canonical_file);
}

Result<std::string> get_plugins_dir() {
  auto path = QX_TRY(plugins_dir());
  if (!is_valid_utf8(path.native())) return fail("Invalid plugins dir path");
  return path.native();
}

Result<std::vector<std::string>> list_installed_plugins() {
  const auto root = QX_TRY(plugins_root());
  if (std::error_code probe; !std::filesystem::exists(root, probe)) return std::vector<std::string>{};
  auto folder = platform::Directory::open(root.native());
  if (!folder) return fail("Failed to read plugins dir: " + io_error_text(folder.error()));
  std::vector<std::string> ids;
  for (;;) {
    auto item = folder->next();
    if (!item) return fail("Failed to read entry: " + io_error_text(item.error()));
    if (!*item) break;
    const std::string name((*item)->view());
    // A link to nothing, or an entry that vanished since it was read, has no status and is skipped
    // instead of failing the list.
    auto status = folder->status_of(name.c_str(), platform::Follow::yes);
    if (!status || status->kind != platform::FileKind::directory) continue;
    if (!is_valid_utf8(name) || transient_name(name) || !is_valid_plugin_id(name)) continue;
    if (!regular_file_at(root / name / "manifest.json")) continue;
    ids.push_back(name);
  }
  // The system hands out entries in no set order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

Result<std::string> read_plugin_file(std::string_view id, std::string_view filename) {
  auto text = read_checked(id, filename);
  if (!text) {
    if (text.error().kind == ReadFailure::read) return fail("Failed to read file: " + text.error().message);
    return fail(std::move(text.error().message));
  }
  return std::move(*text);
}

Result<std::string> read_plugin_manifest(std::string_view id) {
  auto text = read_checked(id, "manifest.json");
  if (!text) {
    // A malformed id ends up here too, because plugin_file_path validates it first; its message
    // then follows this prefix.
    if (text.error().kind == ReadFailure::resolve) return fail("Plugin manifest not found: " + text.error().message);
    if (text.error().kind == ReadFailure::read) return fail("Failed to read manifest: " + text.error().message);
    return fail(std::move(text.error().message));
  }
  return std::move(*text);
}

}  // namespace quorex::services::plugins
