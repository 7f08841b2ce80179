#include "folder_store/folder_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/sqlite/transaction.h"
#include "core/utf8.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

ProfileResult<std::string> utf8_text(const fs::path& path) {
  std::string text = path.native();
  if (!is_valid_utf8(text)) return tl::unexpected(ProfileStoreError::invalid("Folder path is not valid UTF-8"));
  return text;
}

bool is_structured_authority(std::string_view kind) {
  return kind == "structured-local" || kind == "structured-portable";
}

}  // namespace

ProfileResult<ResolvedFolderPath> resolve_folder_path(std::string_view path) {
  std::error_code error;
  fs::path canonical = fs::canonical(fs::path(path), error);
  if (error) return tl::unexpected(ProfileStoreError::io("failed to resolve Folder path", error));
  if (!fs::is_directory(canonical, error)) {
    return tl::unexpected(ProfileStoreError::invalid("Folder path is not a directory: " + std::string(path)));
  }
  std::string text = QX_TRY(utf8_text(canonical));
  return ResolvedFolderPath{text, text};
}

ProfileResult<std::string> resolve_moved_folder_path(std::string_view path) {
  std::error_code error;
  fs::path current(path);
  fs::path canonical = fs::canonical(current, error);
  if (!error) return utf8_text(canonical);

  std::vector<fs::path> missing;  // nearest to the path first
  while (true) {
    if (!current.has_filename()) break;
    fs::path parent = current.parent_path();
    if (parent.empty() || parent == current) break;
    missing.push_back(current.filename());
    current = parent;
    canonical = fs::canonical(current, error);
    if (!error) {
      for (auto name = missing.rbegin(); name != missing.rend(); ++name) canonical /= *name;
      return utf8_text(canonical);
    }
  }
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool is_trash_path(std::string_view path) {
  for (const fs::path& component : fs::path(path)) {
    std::string name = component.native();
    if (name.empty() || name == "/" || name == "." || name == "..") continue;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (name == "$recycle.bin" || name == ".trashes" || name == "recycler" || name == "recycled" ||
        name == ".trash" || name.starts_with(".trash-")) {
      return true;
    }
  }
  return false;
}

PlatformIdentity read_platform_identity(std::string_view path) {
  struct stat info {};
  if (::lstat(std::string(path).c_str(), &info) != 0) return {};
  return {"linux:" + std::to_string(static_cast<unsigned long long>(info.st_dev)),
          std::to_string(static_cast<unsigned long long>(info.st_ino))};
}

ProfileResult<void> rebuild_structured_root_index(const FolderStore& store) {
  std::vector<std::string> paths =
      QX_TRY(with_profile_store(store, [](ProfileStore& profile) { return list_structured_paths_query(profile.connection); }));
  StructuredRootIndex index = build_structured_root_index(paths);
  auto written = store.structured_root_index->write([&](StructuredRootIndex& current) { current = std::move(index); });
  if (!written) return tl::unexpected(ProfileStoreError::invalid(std::move(written).error()));
  return {};
}

ProfileResult<std::vector<StructuredRootSummary>> list_structured_folder_roots(const FolderStore& store) {
  return with_profile_store(store, [](ProfileStore& profile) -> ProfileResult<std::vector<StructuredRootSummary>> {
    std::vector<std::string> paths = QX_TRY(list_structured_paths_query(profile.connection));
    std::vector<StructuredRootSummary> roots;
    for (const std::string& path : paths) {
      auto row = profile.connection.query_row<std::string, std::string>(
          "SELECT f.folder_id, b.authority_kind FROM folder_locations l"
          " JOIN folders f ON f.folder_id = l.folder_id JOIN folder_bindings b ON b.folder_id = f.folder_id"
          " WHERE l.normalized_path = ?1 AND l.location_state = 'current' AND f.lifecycle = 'active'",
          path);
      if (!row) {
        if (row.error().is_no_rows()) {
          return tl::unexpected(ProfileStoreError::invalid("Structured Folder binding could not be resolved"));
        }
        return tl::unexpected(ProfileStoreError::sqlite("failed to inspect Folder binding", std::move(row).error()));
      }
      auto& [id_text, authority] = *row;
      auto folder_id = parse_uuid(id_text);
      if (!folder_id) return tl::unexpected(ProfileStoreError::invalid("malformed Folder ID: " + folder_id.error()));
      fs::path root(path);
      std::string name = root.has_filename() ? root.filename().native() : path;
      roots.push_back({path, std::move(name), std::nullopt, *folder_id,
                       authority == "structured-portable" ? StorageMode::Portable : StorageMode::Local});
    }
    return roots;
  });
}

ProfileResult<void> forget_workspace(const FolderStore& store, const Uuid& folder_id, std::uint64_t now) {
  if (now > static_cast<std::uint64_t>(INT64_MAX)) {
    return tl::unexpected(ProfileStoreError::invalid("Forget Workspace timestamp exceeds SQLite range"));
  }
  const auto at = static_cast<std::int64_t>(now);
  const std::string id = folder_id.to_string();
  QX_TRY_VOID(with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    sqlite::Database& db = profile.connection;
    auto transaction = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Forget Workspace"));
    auto row = db.query_row<std::string>(
        "SELECT b.authority_kind FROM folders f JOIN folder_bindings b ON b.folder_id = f.folder_id"
        " WHERE f.folder_id = ?1 AND f.lifecycle = 'active'",
        id);
    if (!row) {
      if (row.error().is_no_rows()) return tl::unexpected(ProfileStoreError::invalid("Folder " + id + " not found"));
      return tl::unexpected(
          ProfileStoreError::sqlite("failed to resolve Folder ID for Forget Workspace", std::move(row).error()));
    }
    if (!is_structured_authority(std::get<0>(*row))) {
      return tl::unexpected(ProfileStoreError::invalid("Forget Workspace requires a Structured Folder binding"));
    }
    QX_TRY(with_context(db.run("DELETE FROM folder_presentations WHERE folder_id = ?1", id),
                        "failed to drop Folder binding"));
    QX_TRY(with_context(db.run("DELETE FROM folder_bindings WHERE folder_id = ?1", id), "failed to drop Folder binding"));
    QX_TRY(with_context(db.run("UPDATE folder_locations SET location_state = 'history',"
                               " last_observed_at_unix_ms = MAX(last_observed_at_unix_ms, ?2)"
                               " WHERE folder_id = ?1 AND location_state = 'current'",
                               id, at),
                        "failed to archive Folder location"));
    QX_TRY(with_context(db.run("UPDATE folders SET lifecycle = 'retired', updated_at_unix_ms = MAX(updated_at_unix_ms, ?2)"
                               " WHERE folder_id = ?1",
                               id, at),
                        "failed to retire Folder record"));
    QX_TRY(with_context(db.run("UPDATE profile_state SET commit_revision = commit_revision + 1,"
                               " updated_at_unix_ms = MAX(updated_at_unix_ms, ?1) WHERE singleton = 1",
                               at),
                        "failed to retire Folder record"));
    QX_TRY_VOID(with_context(transaction.commit(), "failed to commit Forget Workspace"));

    const std::string operation = Uuid::random_v4().to_string();
    auto record = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to record Forget Workspace"));
    QX_TRY(with_context(db.run("INSERT INTO folder_operations (operation_id, kind, phase, payload_json, checkpoint_json,"
                               " terminal_state, created_at_unix_ms, updated_at_unix_ms)"
                               " VALUES (?1, 'forget-workspace', 'completed', json_object('folderId', ?2), NULL,"
                               " 'completed', ?3, ?3)",
                               operation, id, at),
                        "failed to record Forget Workspace"));
    QX_TRY(with_context(db.run("INSERT INTO folder_operation_folders (operation_id, folder_id) VALUES (?1, ?2)",
                               operation, id),
                        "failed to record Forget Workspace"));
    return with_context(record.commit(), "failed to record Forget Workspace");
  }));
  return rebuild_structured_root_index(store);
}

}  // namespace quorex::folder_store
