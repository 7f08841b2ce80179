/*
 * Installs the files through which browsers find and start the capture host. The launcher script
 * comes first, then the two manifests that point at it, then the copies in the browsers' own
 * folders. A failure before the copies ends the registration and leaves the files already written
 * in place; the copies themselves cannot fail it. Running it again overwrites the same paths.
 */
#include "capture_host/capture_host_registration.h"

#include <cstdlib>
#include <system_error>

#include "core/durable_file.h"
#include "core/staged_name.h"
#include "core/io_error.h"
#include "core/quorex_home.h"
#include "json/json.h"

namespace quorex::config {
// Declared here and not through a header, so a change to the function's signature must be repeated
// on this line.
std::string_view app_config_json();
}  // namespace quorex::config

namespace quorex::capture_host {

namespace fs = std::filesystem;

namespace {

Status write_registration_file(const fs::path& path, std::string_view bytes, unsigned mode = 0644) {
  return write_file_durably(path, bytes, staged_name(path.filename().native(), staged_kind::save), mode);
}

// The list is written first because its key, "allowed_origins" or "allowed_extensions", sorts
// before "description". The members array below is already in byte order, so a new member must go
// in at its sorted place.
std::string manifest(const fs::path& launcher, std::string_view list_key, const std::vector<std::string>& list) {
  std::string out = "{\n  ";
  json::append_quoted(out, list_key);
  out += ": [";
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The separator goes before each item, so none trails: items a and b give a line with "a", a
    // comma, and a line with "b". An empty list closes at once as [].
    out += i == 0 ? "\n    " : ",\n    ";
    json::append_quoted(out, list[i]);
  }
  out += list.empty() ? "]" : "\n  ]";
  const std::pair<const char*, std::string> members[] = {
      {"description", kCaptureHostDescription}, {"name", kCaptureHostName}, {"path", launcher.string()},
      {"type", "stdio"}};
  for (const auto& [key, value] : members) {
    out += ",\n  ";
    json::append_quoted(out, key);
    out += ": ";
    json::append_quoted(out, value);
  }
  out += "\n}";
  return out;
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  // The overload with an error code makes a missing or unreadable path count as no folder instead
  // of throwing.
  return fs::is_directory(path, error);
}

// A browser's copy: its host folder created when the browser's own folder exists.
void write_browser_copy(const fs::path& browser_folder, const fs::path& hosts_folder, std::string_view bytes) {
  if (!is_folder(browser_folder)) return;
  std::error_code error;
  // The error is not looked at: if the folder is still missing, the write below fails, and that
  // result is dropped too.
  fs::create_directories(hosts_folder, error);
  (void)write_registration_file(hosts_folder / (std::string(kCaptureHostName) + ".json"), bytes);
}

fs::path config_home(const fs::path& user_home) {
  // Only an absolute path is taken; an unset, empty or relative value falls back to .config in the
  // user's home.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  return user_home / ".config";
}

}  // namespace

Result<CaptureHostExtensions> capture_host_extensions() {
  auto config = json::parse(config::app_config_json());
  if (!config) return fail("Invalid application configuration: " + config.error().display());
  const auto found = config->find("captureHost");
  if (found == config->end() || !found->is_object()) return fail("Invalid application configuration: no captureHost");
  CaptureHostExtensions out;
  // A missing key or a value of the wrong type throws, and the catch turns that into a failed
  // Result. Both keys are required.
  try {
    out.chrome_ids = found->at("chromeExtensionIds").get<std::vector<std::string>>();
    out.firefox_id = found->at("firefoxExtensionId").get<std::string>();
  } catch (const std::exception& e) {
    return fail(std::string("Invalid application configuration: ") + e.what());
  }
  return out;
}

std::string capture_host_launcher_script(const fs::path& executable) {
  std::string quoted = "'";
  for (char c : executable.native()) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added,
      // and a new quote opened: /opt/it's/q becomes '/opt/it'\''s/q'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  // With exec the program takes the shell's place and its standard streams. The quoted "$@" keeps
  // each browser argument whole, even with spaces in it.
  return "#!/bin/sh\nexec " + quoted + " --capture-host \"$@\"\n";
}

std::string chrome_capture_manifest(const fs::path& launcher, const CaptureHostExtensions& extensions) {
  std::vector<std::string> origins;
  // Chrome matches whole origins, so the scheme and the final slash are both needed.
  for (const auto& id : extensions.chrome_ids) origins.push_back("chrome-extension://" + id + "/");
  return manifest(launcher, "allowed_origins", origins);
}

std::string firefox_capture_manifest(const fs::path& launcher, const CaptureHostExtensions& extensions) {
  return manifest(launcher, "allowed_extensions", {extensions.firefox_id});
}

Status register_capture_host_for(const fs::path& executable) {
  const fs::path home = QX_TRY(home::resolve_quorex_home());
  const fs::path bin = home / "bin";
  std::error_code error;
  fs::create_directories(bin, error);
  if (error) return fail(io_error_text(error));
  const fs::path launcher = bin / "quorex-capture-host";
  // Mode 0755 because the browser executes this file; the manifests keep the default 0644.
  QX_TRY_VOID(write_registration_file(launcher, capture_host_launcher_script(executable), 0755));
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  const fs::path state = QX_TRY(home::state_dir());

  const auto extensions = QX_TRY(capture_host_extensions());
  const std::string chrome = chrome_capture_manifest(launcher, extensions);
  const std::string firefox = firefox_capture_manifest(launcher, extensions);
  QX_TRY_VOID(write_registration_file(state / (std::string(kCaptureHostName) + ".chrome.json"), chrome));
  QX_TRY_VOID(write_registration_file(state / (std::string(kCaptureHostName) + ".firefox.json"), firefox));

  const fs::path user_home = QX_TRY(home::user_home_folder());
  const fs::path config = config_home(user_home);
  // Both browsers read the same manifest format, so one text serves both.
  for (const char* browser : {"chromium", "google-chrome"}) {
    write_browser_copy(config / browser, config / browser / "NativeMessagingHosts", chrome);
  }
  // This folder sits directly in the user's home, so XDG_CONFIG_HOME does not move it.
  write_browser_copy(user_home / ".mozilla", user_home / ".mozilla" / "native-messaging-hosts", firefox);
  return {};
}

Status register_capture_host() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail(io_error_text(error));
  return register_capture_host_for(executable);
}

}  // namespace quorex::capture_host
