/*
 * Ejects the volume mounted at a given path, or unmounts it when ejecting is not possible, and
 * blocks until GIO reports the result. The mount is looked up by its local root path, which also
 * decides which of three asynchronous GIO calls is started. That call's callback ends in
 * finished(), which fills the outcome the caller is waiting on. Calls run one at a time under a
 * mutex.
 */
#include "platform/volume_eject.h"

#include <gio/gio.h>

#include <mutex>

#include "platform/linux/gio_operation.h"

namespace quorex::platform {

namespace {

enum class Way { EjectMount, EjectDrive, Unmount };

// `way` must be the one the operation was started with: it selects the matching finish call and
// whether `source` is a mount or a drive. On success the error stays null.
void finished(GObject* source, GAsyncResult* result, gpointer data, Way way) {
  auto* out = static_cast<AsyncOutcome*>(data);
  switch (way) {
    case Way::EjectMount: g_mount_eject_with_operation_finish(G_MOUNT(source), result, &out->error); break;
    case Way::EjectDrive: g_drive_eject_with_operation_finish(G_DRIVE(source), result, &out->error); break;
    case Way::Unmount: g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &out->error); break;
  }
  out->done = true;
}

// The volume monitor is made afresh in each call's own context, one call at a time, so it
// reads the mount list as it is now.
std::mutex eject_mutex;

// Answers a reference the caller must release, or null when no mount has exactly this local root.
GMount* mount_at(GVolumeMonitor* monitor, const std::string& path) {
  GMount* target = nullptr;
  GList* mounts = g_volume_monitor_get_mounts(monitor);
  for (GList* item = mounts; item != nullptr && target == nullptr; item = item->next) {
    GMount* mount = G_MOUNT(item->data);
    g_autoptr(GFile) root = g_mount_get_root(mount);
    g_autofree char* local = g_file_get_path(root);
    // The extra reference keeps the match alive when the list and its own references are freed
    // below. A mount without a local path gives null and is passed over.
    if (local != nullptr && path == local) target = G_MOUNT(g_object_ref(mount));
  }
  g_list_free_full(mounts, g_object_unref);
  return target;
}

}  // namespace

Status eject_volume(const std::string& given) {
  // Mount roots are compared as plain text, so "/media/disk/" is cut to "/media/disk"; a lone "/"
  // stays.
  std::string path = given;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Locals are destroyed in reverse order, so the monitor and mount are released before the
  // context, and the mutex is unlocked last.
  std::lock_guard lock(eject_mutex);
  PrivateContext context;
  g_autoptr(GVolumeMonitor) monitor = g_volume_monitor_get();
  g_autoptr(GMount) mount = mount_at(monitor, path);
  if (mount == nullptr) return fail("Not a mounted volume '" + path + "'");
  g_autoptr(GDrive) drive = g_mount_get_drive(mount);
  Way way = Way::Unmount;
  // Ejecting the mount comes first, then ejecting its drive; a plain unmount is left for volumes
  // that offer neither.
  if (g_mount_can_eject(mount)) {
    way = Way::EjectMount;
  } else if (drive != nullptr && g_drive_can_eject(drive)) {
    way = Way::EjectDrive;
  } else if (!g_mount_can_unmount(mount)) {
    return fail("'" + path + "' can be neither ejected nor unmounted");
  }
  g_autoptr(GFile) root = g_mount_get_root(mount);
  const bool through_fuse = !g_file_is_native(root);
  if (through_fuse && has_open_files_under(path)) return fail("Eject failed for '" + path + "': files on it are open");

  g_autoptr(GMountOperation) op = refusing_operation();
  // The callback writes to this local through its address, so the function must not return between
  // starting the operation and the end of wait_for().
  AsyncOutcome outcome;
  switch (way) {
    case Way::EjectMount:
      g_mount_eject_with_operation(
          mount, G_MOUNT_UNMOUNT_NONE, op, nullptr,
          [](GObject* s, GAsyncResult* r, gpointer d) { finished(s, r, d, Way::EjectMount); }, &outcome);
      break;
    case Way::EjectDrive:
      g_drive_eject_with_operation(
          drive, G_MOUNT_UNMOUNT_NONE, op, nullptr,
          [](GObject* s, GAsyncResult* r, gpointer d) { finished(s, r, d, Way::EjectDrive); }, &outcome);
      break;
    case Way::Unmount:
      g_mount_unmount_with_operation(
          mount, G_MOUNT_UNMOUNT_NONE, op, nullptr,
          [](GObject* s, GAsyncResult* r, gpointer d) { finished(s, r, d, Way::Unmount); }, &outcome);
      break;
  }
  context.wait_for(outcome.done);
  if (outcome.error != nullptr) return fail("Eject failed for '" + path + "': " + outcome.error->message);
  // Reached only after success, since a failed eject may leave the path in place for good.
  if (through_fuse) wait_until_path_is_gone(path);
  return {};
}

}  // namespace quorex::platform
