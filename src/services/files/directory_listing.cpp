#include "services/files/directory_listing.h"

#include <cerrno>

#include "core/io_error.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "services/files/path_argument.h"

namespace quorex::files {

namespace {

std::string_view without_trailing_separators(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return path;
}

Result<platform::Directory> open_listed_folder(const std::string& path) {
  QX_TRY_VOID(check_absolute_path(path));
  auto status = platform::file_status(path, platform::Follow::yes);
  if (!status) return fail("Directory does not exist");
  if (status->kind != platform::FileKind::directory) return fail("Path is not a directory");
  auto folder = platform::Directory::open(path, platform::Directory::kLargeBatch);
  if (!folder) return fail("Failed to read directory: " + io_error_text(folder.error()));
  return std::move(*folder);
}

struct ListingSink {
  std::function<void(FileEntry&&)> entry;
  std::function<void(int error)> enumeration_failed;                         // may be empty
  std::function<void(std::string path, std::string message)> item_failed;  // may be empty
};

Status list_folder(const std::string& path, const std::optional<std::string>& active_root,
                   const WorkspaceRootSet* roots, const ListingSink& sink) {
  auto folder = QX_TRY(open_listed_folder(path));
  while (true) {
    auto item = folder.next();
    if (!item) {
      // The enumeration cannot go on past a failed read.
      if (sink.enumeration_failed) sink.enumeration_failed(item.error());
      break;
    }
    if (!*item) break;
    std::string item_path = join_path(path, (*item)->view());
    auto facts = build_file_entry_in(folder, (*item)->name, item_path);
    if (!facts) {
      if (sink.item_failed) sink.item_failed(std::move(item_path), std::move(facts).error());
      continue;
    }
    FileEntry entry = make_file_entry((*item)->view(), std::move(item_path), std::move(*facts));
    if (entry.is_dir) {
      entry.is_workspace = is_workspace_root(entry.path, roots);
      entry.is_child_workspace = entry.is_workspace && is_child_workspace_root(entry.path, active_root);
    }
    sink.entry(std::move(entry));
  }
  return {};
}

}  // namespace

bool is_workspace_root(const std::string& path, const WorkspaceRootSet* roots) {
  if (roots == nullptr || roots->empty()) return false;
  if (roots->contains(path)) return true;
  return roots->contains(std::string(without_trailing_separators(trim_unicode_space(path))));
}

bool is_child_workspace_root(const std::string& path, const std::optional<std::string>& active_root) {
  if (!active_root) return false;
  return *active_root != path && without_trailing_separators(*active_root) != without_trailing_separators(path);
}

Status for_each_directory_entry(const std::string& path, const std::optional<std::string>& active_workspace_root,
                                const WorkspaceRootSet* workspace_roots,
                                const std::function<void(FileEntry&&)>& each) {
  return list_folder(path, active_workspace_root, workspace_roots, ListingSink{each, {}, {}});
}

Result<std::vector<FileEntry>> list_directory_entries(const std::string& path,
                                                      const std::optional<std::string>& active_workspace_root,
                                                      const WorkspaceRootSet* workspace_roots) {
  std::vector<FileEntry> entries;
  QX_TRY_VOID(for_each_directory_entry(path, active_workspace_root, workspace_roots,
                                       [&](FileEntry&& entry) { entries.push_back(std::move(entry)); }));
  return entries;
}

Result<std::string> directory_entries_json(const std::string& path,
                                           const std::optional<std::string>& active_workspace_root) {
  json::Writer writer;
  writer.begin_array();
  Status written;
  QX_TRY_VOID(for_each_directory_entry(path, active_workspace_root, nullptr, [&](FileEntry&& entry) {
    if (written) written = json::write_with(writer, entry);
  }));
  QX_TRY_VOID(written);
  writer.end_array();
  return std::move(writer).take();
}

Result<DirectoryReadResult> read_plugin_directory(const std::string& path,
                                                  const std::optional<std::string>& active_workspace_root) {
  DirectoryReadResult result;
  ListingSink sink{
      [&](FileEntry&& entry) { result.entries.push_back(std::move(entry)); },
      [&](int error) {
        bool denied = error == EACCES || error == EPERM;
        result.failures.push_back({denied ? "permission-denied" : "io-error", io_error_text(error), std::nullopt});
      },
      [&](std::string item_path, std::string message) {
        result.failures.push_back({"io-error", std::move(message), to_utf8_lossy(item_path)});
      }};
  QX_TRY_VOID(list_folder(path, active_workspace_root, nullptr, sink));
  return result;
}

}  // namespace quorex::files
