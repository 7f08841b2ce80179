/*
 * Opens URIs and paths in the default or a named application, and shows items in the file manager.
 * open_uri and open_path both end in launch, which asks named_app only when an application is
 * given. reveal_items first tries the file manager's D-Bus interface, then falls back to opening
 * the containing folders through open_path.
 */
#include "platform/opener.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <set>

namespace quorex::platform {

namespace {

std::string error_text(const GError* error) { return error != nullptr ? error->message : "unknown error"; }

std::string file_uri(const std::filesystem::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  return uri;
}

// The application `with` names: a desktop entry id, else a program on the PATH. Never a
// command line, so a name cannot smuggle in arguments.
GAppInfo* named_app(const std::string& with, GError** error) {
  // The id is tried as given and then with the suffix, so both "viewer" and "viewer.desktop" find
  // the same entry.
  for (const std::string& id : {with, with + ".desktop"}) {
    if (GDesktopAppInfo* desktop = g_desktop_app_info_new(id.c_str())) return G_APP_INFO(desktop);
  }
  g_autofree char* program =
      with.find_first_of(" \t\n'\"\\%") == std::string::npos ? g_find_program_in_path(with.c_str()) : nullptr;
  if (program == nullptr) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no application named %s", with.c_str());
    return nullptr;
  }
  // The found path is quoted because GIO parses a command line here; a space in a PATH directory
  // would otherwise split it.
  g_autofree char* quoted = g_shell_quote(program);
  return g_app_info_create_from_commandline(quoted, nullptr, G_APP_INFO_CREATE_SUPPORTS_URIS, error);
}

Status launch(const std::string& what, const std::string& uri, const std::optional<std::string>& with) {
  g_autoptr(GError) error = nullptr;
  bool launched = false;
  if (!with) {
    launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  } else if (g_autoptr(GAppInfo) app = named_app(*with, &error)) {
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    launched = g_app_info_launch_uris(app, &uris, nullptr, &error);
  }
  if (!launched) return fail("Failed to open " + what + ": " + error_text(error));
  return {};
}

// True only if a reply arrived. A missing session bus, an absent service, an error or a wait
// beyond 5000 ms gives false, and the caller then uses its fallback.
bool show_items_over_dbus(const std::vector<std::filesystem::path>& paths) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : paths) g_variant_builder_add(&uris, "s", file_uri(path).c_str());
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  return reply != nullptr;
}

}  // namespace

Status open_uri(const std::string& uri, const std::optional<std::string>& with) { return launch(uri, uri, with); }

Status open_path(const std::filesystem::path& path, const std::optional<std::string>& with) {
  // The readable path goes into the error message, the encoded URI to the application.
  return launch(path.string(), file_uri(path), with);
}

Status reveal_items(const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return {};
  if (show_items_over_dbus(paths)) return {};
  // The set opens each folder once: /a/x, /a/y and /b/z lead to /a and /b. In this fallback the
  // items themselves are not selected.
  std::set<std::filesystem::path> folders;
  for (const auto& path : paths) folders.insert(path.has_parent_path() ? path.parent_path() : path);
  for (const auto& folder : folders) QX_TRY_VOID(open_path(folder, std::nullopt));
  return {};
}

Status reveal_item_in_dir(const std::filesystem::path& path) { return reveal_items({path}); }

}  // namespace quorex::platform
