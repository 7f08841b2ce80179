/*
 * Installs, finalizes, rolls back and uninstalls plug-in releases by moving whole folders between
 * four names derived from the id. An install writes a complete release under the staging name,
 * flushes it, and only then touches the live name, by one exchange or by plain renames. As a
 * rename never replaces anything, the target name is cleared or checked before an entry moves to
 * it. The folders on disk are the only state: the functions look at them anew, so a call can pick
 * up what an earlier process left.
 */
#include "services/plugins/plugin_install.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "core/io_error.h"
#include "services/plugins/plugin_folders.h"
#include "services/plugins/plugin_manifest.h"
#include "services/plugins/plugin_rules.h"

namespace quorex::services::plugins {

namespace {

// Members are initialized in the order of their declaration, so live must stay first: the other
// three names are built from it.
struct Names {
  std::string live;
  std::string staging;
  std::string backup;
  std::string uninstall;

  explicit Names(std::string_view id)
      : live(id),
        staging(live + std::string(kInstallStagingSuffix)),
        backup(live + std::string(kBackupSuffix)),
        uninstall(live + std::string(kUninstallStagingSuffix)) {}
};

// Everything the install refuses before it touches the disk.
Status check_files(const std::vector<PluginFile>& files) {
  if (files.empty()) return fail("No plugin files to install");
  // The names have a loop of their own, so a bad name is reported before any file's size.
  for (const auto& file : files) QX_TRY_VOID(validate_install_filename(file.filename));
  const PluginFile* manifest = nullptr;
  for (const auto& file : files) {
    // A file of exactly the limit, 16 << 20 = 16777216 bytes, passes and one more byte is refused.
    // Reading uses the same limit, so what is installed here can be read back.
    if (file.content.size() > kPluginFileLimit) {
      return fail("Plugin file too large: " + file.filename + " (" + std::to_string(file.content.size()) +
                  " bytes; the limit is " + std::to_string(kPluginFileLimit) + ")");
    }
    // When manifest.json comes twice, the last one is checked. That is also the one left on disk,
    // since a later write of a name replaces the earlier.
    if (file.filename == "manifest.json") manifest = &file;
  }
  if (manifest != nullptr) QX_TRY_VOID(check_install_manifest(manifest->content, QUOREX_VERSION));
  return {};
}

// The plugins folder of an existing home, opened; not created.
Result<PluginsFolder> open_existing_plugins_folder() {
  // Unlike plugins_dir this makes nothing, so a missing folder is an error for the callers.
  const auto root = QX_TRY(plugins_root());
  auto folder = PluginsFolder::open(root);
  if (!folder) return fail("Failed to read plugins dir: " + io_error_text(folder.error()));
  return std::move(*folder);
}

// An install of one id a killed process left half done: without a live release, a staging
// folder beside a backup was whole (the backup is made only once the staging is written and
// flushed) and is promoted, else the backup is put back; a staging folder alone may be half
// written. Then the staging folder and the backup are removed.
Status settle_install(const PluginsFolder& folder, const Names& names) {
  // All three states are taken before any rename, so the choice below rests on what the earlier
  // process left and not on this function's own moves.
  const bool live = folder.present(names.live);
  const bool staged = folder.present(names.staging);
  const bool backup = folder.present(names.backup);
  if (!live && staged && backup) {
    // A failed rename ends the work before the removals below, which would delete the very folders
    // that still hold a release. They stay for a later attempt.
    if (folder.rename(names.staging, names.live, {}) != 0) return {};
  } else if (!live && backup) {
    if (folder.rename(names.backup, names.live, {}) != 0) return {};
  }
  std::string failures;
  // A name that was just promoted no longer exists, and removing it counts as success. One failed
  // removal does not stop the other; their messages are joined.
  for (const auto* leftover : {&names.staging, &names.backup}) {
    if (auto removed = folder.remove(*leftover, {}); !removed) failures += (failures.empty() ? "" : "; ") + removed.error();
  }
  folder.sync();
  if (!failures.empty()) return fail(failures);
  return {};
}

}  // namespace

Status install_plugin_files(std::string_view id, const std::vector<PluginFile>& files, const FaultHook& fault) {
  QX_TRY_VOID(validate_plugin_id(id));
  QX_TRY_VOID(check_files(files));
  const Names names(id);
  // The first step that may change the disk; a refused id or set of files has returned by now.
  const auto root = QX_TRY(plugins_dir());
  auto opened = PluginsFolder::open(root);
  if (!opened) return fail("Failed to create plugins dir: " + io_error_text(opened.error()));
  const PluginsFolder& folder = *opened;

  // What a killed install of this id left is settled first, so that a live release is whole.
  if (!folder.present(names.live)) (void)settle_install(folder, names);
  // StagingFolder::create needs the name to be free. With a live release present the settle above
  // did not run, so the remains of a failed install may still be here.
  QX_TRY_VOID(folder.remove(names.staging, fault));
  auto staging = StagingFolder::create(folder.entry(names.staging), fault);
  if (!staging) return fail("Failed to create staging dir: " + io_error_text(staging.error()));
  for (const auto& file : files) {
    auto written = staging->write(file.filename, file.content, fault);
    if (written) continue;
    const auto& error = written.error();
    if (error.creating_dir) return fail("Failed to create dir " + error.dir.string() + ": " + io_error_text(error.error));
    return fail("Failed to write " + file.filename + ": " + io_error_text(error.error));
  }
  // The flush must come before a backup is made: settle_install promotes a staging folder with a
  // backup beside it on the strength of this order.
  if (int error = staging->sync(); error != 0) {
    return fail("Failed to write " + folder.entry(names.staging).string() + ": " + io_error_text(error));
  }

  // An earlier backup survives until the new release is fully written, so a failed write does not
  // cost it. It has to go now because the rename to this name cannot replace it.
  QX_TRY_VOID(folder.remove(names.backup, fault));
  if (folder.present(names.live)) {
    // One step puts the new release in place; the old one, under the staging name, becomes the
    // backup. A process killed between the two leaves a whole live release, and the start-up
    // settle removes the old one.
    const int swapped = folder.exchange(names.staging, names.live, fault);
    if (swapped == 0) {
      // The new release is already live, so the install succeeds even when the old one cannot take
      // the backup name. A later rollback then finds no backup.
      if (int error = folder.rename(names.staging, names.backup, fault); error != 0) {
        (void)folder.remove(names.staging, {});
      }
      folder.sync();
      return {};
    }
    // These two errors say that the exchange itself is not available, from the file system or from
    // the kernel. After any other error the two renames are not tried, and the live release has
    // not moved.
    if (swapped != EINVAL && swapped != ENOSYS) {
      (void)folder.remove(names.staging, {});
      return fail("Failed to promote staged plugin install: " + io_error_text(swapped));
    }
    // No exchange on this file system: two renames, which the start-up settle completes.
    if (int error = folder.rename(names.live, names.backup, fault); error != 0) {
      (void)folder.remove(names.staging, {});
      return fail("Failed to move current plugin to backup: " + io_error_text(error));
    }
  }
  if (int error = folder.rename(names.staging, names.live, fault); error != 0) {
    // Puts the old release back when the second of the two renames failed. The empty hook lets
    // this recovery run even in a test that fails renames. A first install has no backup, so there
    // is nothing to restore.
    if (folder.present(names.backup) && !folder.present(names.live)) (void)folder.rename(names.backup, names.live, {});
    (void)folder.remove(names.staging, {});
    folder.sync();
    return fail("Failed to promote staged plugin install: " + io_error_text(error));
  }
  folder.sync();
  return {};
}

Status settle_plugin_installs(const std::filesystem::path& root) {
  auto opened = PluginsFolder::open(root);
  if (!opened) return {};  // no plugins folder: nothing was installed
  // A set, because one id can have both a staging folder and a backup and is to be settled once.
  // The ids are gathered before any settling, since renames and removals during the walk could
  // make it miss entries or meet them twice.
  std::set<std::string> ids;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().native();
    for (std::string_view suffix : {kInstallStagingSuffix, kBackupSuffix}) {
      // The size test passes over an entry named exactly like a suffix, which would give an empty
      // id.
      if (name.size() > suffix.size() && name.ends_with(suffix)) ids.insert(name.substr(0, name.size() - suffix.size()));
    }
  }
  if (error) return fail("Failed to read plugins dir: " + io_error_text(error));
  std::string failures;
  for (const auto& id : ids) {
    // An entry that merely ends in one of the suffixes, with no valid id before it, is left as it
    // is.
    if (!validate_plugin_id(id)) continue;
    if (auto settled = settle_install(*opened, Names(id)); !settled) {
      failures += (failures.empty() ? "" : "; ") + settled.error();
    }
  }
  if (!failures.empty()) return fail(failures);
  return {};
}

// Removing the backup ends the chance to roll back. A first install has none, and the call then
// succeeds, as does a repeated one.
Status finalize_plugin_install(std::string_view id, const FaultHook& fault) {
  QX_TRY_VOID(validate_plugin_id(id));
  const auto root = QX_TRY(plugins_root());
  return remove_path_if_present(root / Names(id).backup, fault);
}

Status rollback_plugin_install(std::string_view id, const FaultHook& fault) {
  QX_TRY_VOID(validate_plugin_id(id));
  const Names names(id);
  const auto root = QX_TRY(plugins_root());
  // The backup must be seen before the live release is removed below; without this test a call
  // with no backup would delete the only release.
  if (!path_present(root / names.backup)) {
    return fail("No install backup for plugin " + names.live + " - cannot rollback");
  }
  const auto folder = QX_TRY(open_existing_plugins_folder());
  QX_TRY_VOID(folder.remove(names.live, fault));
  if (int error = folder.rename(names.backup, names.live, fault); error != 0) {
    return fail("Failed to rollback plugin install: " + io_error_text(error));
  }
  folder.sync();
  return {};
}

Status prepare_plugin_uninstall(std::string_view id, const FaultHook& fault) {
  QX_TRY_VOID(validate_plugin_id(id));
  const Names names(id);
  const auto root = QX_TRY(plugins_root());
  const bool live = path_present(root / names.live);
  const bool staged = path_present(root / names.uninstall);
  // The release already stands under the uninstall name, so a repeated prepare has nothing left to
  // do.
  if (!live && staged) return {};
  if (!live) return fail("Plugin not found: " + names.live);
  if (staged) return fail("Plugin uninstall is already staged while the live plugin still exists: " + names.live);
  const auto folder = QX_TRY(open_existing_plugins_folder());
  if (int error = folder.rename(names.live, names.uninstall, fault); error != 0) {
    return fail("Failed to stage plugin uninstall: " + io_error_text(error));
  }
  folder.sync();
  return {};
}

Status finalize_plugin_uninstall(std::string_view id, const FaultHook& fault) {
  QX_TRY_VOID(validate_plugin_id(id));
  const Names names(id);
  const auto root = QX_TRY(plugins_root());
  if (!path_present(root / names.uninstall)) return fail("No staged uninstall for plugin " + names.live);
  QX_TRY_VOID(remove_path_if_present(root / names.uninstall, fault));
  (void)remove_path_if_present(root / names.staging, fault);
  (void)remove_path_if_present(root / names.backup, fault);
  return {};
}

Status rollback_plugin_uninstall(std::string_view id, const FaultHook& fault) {
  QX_TRY_VOID(validate_plugin_id(id));
  const Names names(id);
  const auto root = QX_TRY(plugins_root());
  if (!path_present(root / names.uninstall)) return fail("No staged uninstall for plugin " + names.live);
  // The rename below would refuse an occupied name anyway; testing first gives the caller a
  // message that tells why.
  if (path_present(root / names.live)) {
    return fail("Cannot restore staged uninstall because the live plugin exists: " + names.live);
  }
  const auto folder = QX_TRY(open_existing_plugins_folder());
  if (int error = folder.rename(names.uninstall, names.live, fault); error != 0) {
    return fail("Failed to roll back plugin uninstall: " + io_error_text(error));
  }
  folder.sync();
  return {};
}

// When the removal fails, calling this again works: prepare accepts the staged state and the
// removal is taken up once more.
Status uninstall_plugin(std::string_view id, const FaultHook& fault) {
  QX_TRY_VOID(prepare_plugin_uninstall(id, fault));
  return finalize_plugin_uninstall(id, fault);
}

}  // namespace quorex::services::plugins
