/*
 * Answers small questions about the system and the build, and routes the content authoring
 * commands to a table of development functions. That table is reached through one process-wide
 * pointer, which stays null until install_development_commands is called. While it is null, the
 * authoring commands fail with a message and has_main_window_cmd answers false.
 */
#include "commands/system_commands.h"

#include <algorithm>
#include <atomic>

#include "commands/development_commands.h"
#include "commands/reply_encoders.h"
#include "core/unicode.h"
#include "lib/pending_opens.h"
#include "platform/fonts.h"

namespace quorex::commands {

Result<std::string> greet(std::string name) {
  return "Hello, " + name + "! You've been greeted from C++!";
}

std::vector<std::string> sort_font_families(std::vector<std::string> names) {
  // Each key is worked out once per name here instead of again in every comparison.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move is only a cast, so the name is still whole when to_lower_full reads it; its text is
  // moved out later, while the pair is being built.
  for (auto& name : names) keyed.emplace_back(to_lower_full(name), std::move(name));
  // Only the keys are compared, so "Zeta", "arial", "Arial" becomes "arial", "Arial", "Zeta": the
  // two equal keys stay in their incoming order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, name] : keyed) sorted.push_back(std::move(name));
  return sorted;
}

Result<std::vector<std::string>> get_system_fonts_cmd() {
  return sort_font_families(platform::system_font_families());
}

Result<bool> is_linux_cmd() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}

Result<bool> is_macos_cmd() { return false; }

Result<JsonText> get_full_disk_access_status_cmd() { return JsonText{R"({"granted":true})"}; }

Result<JsonText> get_migration_diagnostics_cmd() { return JsonText{QX_TRY(encode_migration_diagnostics_reply())}; }

Result<std::string> get_app_version_cmd(std::reference_wrapper<shell::App>) { return std::string(QUOREX_VERSION); }

Result<std::string> get_supported_plugin_api_version_cmd(std::reference_wrapper<shell::App>) {
  return std::string("1.0.0");
}

Status debug_socket_reply_cmd(std::string, std::string) { return {}; }

Result<std::vector<std::string>> take_pending_os_open_cmd() { return pending_opens::take_pending_os_open_paths(); }

namespace {
// Atomic so that installing and reading may happen on different threads. The pointer does not own
// the table, which must live as long as commands can run.
std::atomic<const DevelopmentCommands*> installed_development_commands{nullptr};
}  // namespace

void install_development_commands(const DevelopmentCommands* commands) { installed_development_commands = commands; }

const DevelopmentCommands* development_commands() { return installed_development_commands; }

Result<bool> has_main_window_cmd(std::reference_wrapper<shell::App> app) {
  // The pointer is read once into a local, so the null test and the call use the same table even
  // if another is installed meanwhile.
  if (const auto* development = development_commands()) return development->has_main_window(app);
  return false;
}

Result<std::string> get_author_project_root_cmd() {
  if (const auto* development = development_commands()) return development->author_project_root();
  return fail("Author project root is only available in debug builds");
}

Result<std::string> resolve_author_path_cmd(std::string root, std::string relative) {
  if (const auto* development = development_commands()) return development->resolve_author_path(root, relative);
  return fail("Author path resolution is only available in debug builds");
}

Status reload_main_window_cmd(std::reference_wrapper<shell::App> app) {
  if (const auto* development = development_commands()) return development->reload_main_window(app);
  return fail("Reload main window is only available in debug builds");
}

Status open_author_window_cmd(std::reference_wrapper<shell::App> app) {
  if (const auto* development = development_commands()) return development->open_author_window(app);
  return fail("Content author is only available in debug builds");
}

}  // namespace quorex::commands
