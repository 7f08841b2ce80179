/*
 * Turns folder paths into canonical text, reads Structured Folder bindings from the profile, and
 * keeps the in-memory root index in step with them. The path helpers look only at the path text or
 * the file system, while summaries and listings also need the profile connection under the Folder
 * Store lock. Functions that change bindings share one order: the change runs inside
 * with_profile_store, that lock is released, and only then does rebuild_structured_root_index take
 * it again to read the paths back.
 */
#include "folder_store/folder_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/unicode.h"
#include "core/utf8.h"
#include "folder_store/missing_workspace_removal.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/structured/presentation_document.h"
#include "folder_store/structured_location.h"
#include "folder_store/verified_bundles.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

// Linux file names are arbitrary bytes, so a path that exists can still be invalid UTF-8. It is
// refused here, before it can become registry text.
ProfileResult<std::string> utf8_text(const fs::path& path) {
  std::string text = path.native();
  if (!is_valid_utf8(text)) return tl::unexpected(ProfileStoreError::invalid("Folder path is not valid UTF-8"));
  return text;
}

}  // namespace

ProfileResult<ResolvedFolderPath> resolve_folder_path(std::string_view path) {
  std::error_code error;
  // Resolves symlinks and dot segments, so different spellings of one folder give the same key. A
  // relative path is taken from the current working directory.
  fs::path canonical = fs::canonical(fs::path(path), error);
  if (error) return tl::unexpected(ProfileStoreError::io("failed to resolve Folder path", error));
  if (!fs::is_directory(canonical, error)) {
    return tl::unexpected(ProfileStoreError::invalid("Folder path is not a directory: " + std::string(path)));
  }
  std::string text = QX_TRY(utf8_text(canonical));
  // Both forms start out as the same canonical text. They are separate values because relocation
  // rewrites each stored column on its own.
  return ResolvedFolderPath{text, text};
}

// Climbs from the path towards the root until an ancestor can be canonicalised. If /mnt links to
// /media/x and /mnt/a/b is gone, the names b and a are collected, /mnt resolves to /media/x, and
// the result is /media/x/a/b. A key stored while the folder existed can thus still be matched.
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
      // The names were collected from the deepest upwards, so they are put back in reverse.
      for (auto name = missing.rbegin(); name != missing.rend(); ++name) canonical /= *name;
      return utf8_text(canonical);
    }
  }
  // No ancestor was resolved, as for the relative path "gone", whose parent is empty. The given
  // text is kept without trailing slashes; the size check leaves a lone "/" whole.
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Judges the text alone, component by component, so the path need not exist.
// "/data/.Trash-1000/files" matches, while "/data/trash" does not because the dot is missing.
bool is_trash_path(std::string_view path) {
  for (const fs::path& component : fs::path(path)) {
    std::string name = component.native();
    if (name.empty() || name == "/" || name == "." || name == "..") continue;
    // Folds only A to Z and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
    // through unchanged.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (name == "$recycle.bin" || name == ".trashes" || name == "recycler" || name == "recycled" ||
        name == ".trash" || name.starts_with(".trash-")) {
      return true;
    }
  }
  return false;
}

// lstat does not follow a final symlink, so the identity is that of the link itself. On failure
// both fields stay absent, which lets rewrite_locations keep the stored values.
PlatformIdentity read_platform_identity(std::string_view path) {
  struct stat info {};
  if (::lstat(std::string(path).c_str(), &info) != 0) return {};
  // An inode number is unique only within its device, so the two values belong together. As
  // decimal text, an unsigned 64-bit number need not fit SQLite's signed integer.
  return {"linux:" + std::to_string(static_cast<unsigned long long>(info.st_dev)),
          std::to_string(static_cast<unsigned long long>(info.st_ino))};
}

ProfileResult<std::vector<std::string>> list_structured_folder_paths(const FolderStore& store) {
  return with_profile_store(store,
                            [](ProfileStore& profile) { return query_structured_folder_paths(profile.connection); });
}

// The new index is built before the write lock is taken and then moved in whole, so readers wait
// only for the move and never see a half-filled index.
ProfileResult<void> rebuild_structured_root_index(const FolderStore& store) {
  std::vector<std::string> paths = QX_TRY(list_structured_folder_paths(store));
  StructuredRootIndex index = build_structured_root_index(paths);
  auto written = store.structured_root_index->write([&](StructuredRootIndex& current) { current = std::move(index); });
  if (!written) return tl::unexpected(ProfileStoreError::invalid(std::move(written).error()));
  return {};
}

ProfileResult<StructuredRootSummary> build_structured_root_summary(ProfileStore& profile, const std::string& root_path) {
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, root_path));
  if (lookup.kind != FolderBindingKind::Structured) {
    return tl::unexpected(ProfileStoreError::invalid("Structured Folder binding could not be resolved"));
  }
  // The dereference relies on the kind check above, so keep that check first.
  const StructuredBinding& binding = *lookup.structured;
  const fs::path bundle_root = QX_TRY(checked_bundle_root(profile, root_path, binding));
  auto loaded = QX_TRY(structured::load_structured_presentation_state(bundle_root));
  // Only the Invalid state is refused. Any other state goes on with the loaded document, and a
  // missing display name then falls back to the folder's own.
  if (loaded.state == structured::StructuredPresentationState::Invalid) {
    return tl::unexpected(ProfileStoreError::invalid("presentation.json is invalid"));
  }
  const auto& display = loaded.document.folderDisplay;
  fs::path root(root_path);
  // The root "/" has no last component, so its whole path serves as the name.
  StructuredRootSummary summary{root_path, root.has_filename() ? root.filename().native() : root_path, display.icon,
                                display.iconColor, binding.folder_id,
                                binding.is_local() ? StorageMode::Local : StorageMode::Portable};
  // A name of nothing but white space counts as absent. Trimming is only for this test: " Notes "
  // is shown with its spaces.
  if (display.name && !trim_unicode_space(*display.name).empty()) summary.name = *display.name;
  return summary;
}

ProfileResult<std::vector<StructuredRootEntry>> list_structured_folder_roots(const FolderStore& store) {
  // Outside the lock first: the page checks of every bundle (none for one unchanged since it
  // passed them), so that the listing under the lock finds them done.
  auto unchecked = with_profile_store(store, [](ProfileStore& profile) -> ProfileResult<std::vector<fs::path>> {
    std::vector<fs::path> roots;
    for (const std::string& path : QX_TRY(query_structured_folder_paths(profile.connection))) {
      auto lookup = lookup_folder_binding(profile.connection, path);
      // Folders that do not resolve are merely skipped in this pass; the second pass still gives
      // each an entry with its error.
      if (!lookup || !lookup->structured) continue;
      const StructuredBinding& binding = *lookup->structured;
      if (auto root = structured_bundle_root(profile.home_path, path, binding)) roots.push_back(std::move(*root));
    }
    return roots;
  });
  // A failure of the first pass is not returned, because the pass only prepares work. The second
  // pass runs its own query and reports what fails there.
  if (unchecked) {
    for (const fs::path& root : *unchecked) structured::preverify_structured_folder_pages(root);
  }
  return with_profile_store(store, [](ProfileStore& profile) -> ProfileResult<std::vector<StructuredRootEntry>> {
    // The lock was released in between, so the paths are queried again rather than reused.
    std::vector<std::string> paths = QX_TRY(query_structured_folder_paths(profile.connection));
    std::vector<StructuredRootEntry> roots;
    roots.reserve(paths.size());
    for (const std::string& path : paths) {
      std::optional<Uuid> folder_id;
      std::optional<StorageMode> storage_mode;
      // Looked up apart from the summary, so that the Folder ID and storage mode survive when the
      // summary fails.
      if (auto lookup = lookup_folder_binding(profile.connection, path); lookup && lookup->structured) {
        folder_id = lookup->structured->folder_id;
        storage_mode = lookup->structured->is_local() ? StorageMode::Local : StorageMode::Portable;
      }
      // The summary's result is stored with its error instead of being passed through QX_TRY, so
      // one damaged bundle does not end the whole listing.
      roots.push_back({path, folder_id, build_structured_root_summary(profile, path), storage_mode});
    }
    return roots;
  });
}

ProfileResult<FolderTransitionOutcome> run_folder_transition_locked(const FolderStore& store, std::string_view path,
                                                                    const FolderTransitionRequest& request,
                                                                    std::uint64_t now) {
  FolderTransitionOutcome outcome = QX_TRY(with_profile_store(
      store, [&](ProfileStore& profile) { return run_folder_transition(profile, path, request, now); }));
  // Must stay outside the with_profile_store call above, since the rebuild takes the same lock
  // itself.
  QX_TRY_VOID(rebuild_structured_root_index(store));
  return outcome;
}

ProfileResult<FolderTransitionLocation> initialize_structured_folder(const FolderStore& store, std::string_view path,
                                                                     std::optional<std::string> name,
                                                                     std::uint64_t now) {
  FolderTransitionOutcome outcome = QX_TRY(run_folder_transition_locked(
      store, path, PromoteStructuredLocalRequest{{}, std::move(name), std::nullopt}, now));
  return FolderTransitionLocation{std::move(outcome.root_path), std::move(outcome.storage_root)};
}

// Takes the Folder ID rather than a path. StructuredRootEntry carries that ID even when its
// summary failed, so such an entry can still be acted on.
ProfileResult<FolderTransitionOutcome> forget_workspace(const FolderStore& store, const Uuid& folder_id,
                                                        std::uint64_t now) {
  FolderTransitionOutcome outcome = QX_TRY(with_profile_store(store, [&](ProfileStore& profile) {
    return forget_workspace_switch(profile, folder_id, std::nullopt, "structured", now);
  }));
  QX_TRY_VOID(rebuild_structured_root_index(store));
  return outcome;
}

// Follows the same two steps as forget_workspace: the removal runs under the lock, and the index
// is rebuilt afterwards. An error from the rebuild therefore does not mean that the removal
// failed.
ProfileResult<FolderTransitionOutcome> trash_missing_workspace(const FolderStore& store, const Uuid& folder_id,
                                                               std::uint64_t now) {
  FolderTransitionOutcome outcome = QX_TRY(with_profile_store(
      store, [&](ProfileStore& profile) { return remove_missing_workspace_data(profile, folder_id, now); }));
  QX_TRY_VOID(rebuild_structured_root_index(store));
  return outcome;
}

}  // namespace quorex::folder_store
