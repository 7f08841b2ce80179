/*
 * Finds the desktop applications that can open a file name and launches a chosen one with a file.
 * handlers_for_file_name returns each handler's desktop entry path, which is the form
 * launch_desktop_entry takes.
 */
#include "platform/open_with.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/linux/unique_fd.h"

namespace quorex::platform {

std::vector<DesktopHandler> handlers_for_file_name(const std::string& file_name) {
  std::vector<DesktopHandler> handlers;
  gboolean uncertain = FALSE;
  // Only the name is examined: no content is passed, so the file need not exist. The uncertainty
  // flag is not used.
  g_autofree char* type = g_content_type_guess(file_name.c_str(), nullptr, 0, &uncertain);
  if (type == nullptr) return handlers;
  GList* apps = g_app_info_get_all_for_type(type);
  for (GList* item = apps; item != nullptr; item = item->next) {
    GAppInfo* app = G_APP_INFO(item->data);
    // Applications without a desktop entry file are left out, as are those that ask not to be
    // shown, because a launch needs the entry's path.
    if (!G_IS_DESKTOP_APP_INFO(app) || !g_app_info_should_show(app)) continue;
    const char* filename = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
    if (filename == nullptr) continue;
    // Without a Name key GIO answers a placeholder ("Unnamed"); the caller names it instead.
    const bool named = g_desktop_app_info_has_key(G_DESKTOP_APP_INFO(app), "Name");
    const char* name = named ? g_app_info_get_display_name(app) : nullptr;
    handlers.push_back({filename, name != nullptr ? name : ""});
  }
  g_list_free_full(apps, g_object_unref);
  return handlers;
}

Status launch_desktop_entry(const std::filesystem::path& entry_path, const std::filesystem::path& file) {
  g_autoptr(GDesktopAppInfo) app = g_desktop_app_info_new_from_filename(entry_path.c_str());
  if (app == nullptr) return fail("not a desktop entry: " + entry_path.string());
  // Becomes the child's stdin, stdout and stderr, detaching it from this program's streams. The
  // descriptor must stay open until the launch call returns.
  UniqueFd null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_fd) return fail("cannot open /dev/null");
  g_autoptr(GFile) target = g_file_new_for_path(file.c_str());
  g_autofree char* uri = g_file_get_uri(target);
  // A one-element list on the stack that borrows `uri`, so it must not be freed with g_list_free.
  GList uris{uri, nullptr, nullptr};
  g_autoptr(GError) error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib detaches the child itself, so none is left to reap.
  const gboolean launched = g_desktop_app_info_launch_uris_as_manager_with_fds(
      app, &uris, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, null_fd.get(), null_fd.get(),
      null_fd.get(), &error);
  if (!launched) return fail(error != nullptr ? error->message : "unknown error");
  return {};
}

}  // namespace quorex::platform
