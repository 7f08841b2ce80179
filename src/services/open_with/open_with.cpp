#include "services/open_with/open_with.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

#include "core/io_error.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "platform/open_with.h"

namespace quorex::open_with {

namespace {

std::string canonical_key(const std::string& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

// The name without its last extension, else the whole path when that is not text.
std::string fallback_display_name(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  return !stem.empty() && is_valid_utf8(stem) ? stem : to_utf8_lossy(path);
}

bool is_regular_file(const std::string& path, std::string* cause) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (cause != nullptr) *cause = io_error_text(errno);
    return false;
  }
  return S_ISREG(info.st_mode);
}

}  // namespace

Status validate_open_with_file_path(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("Invalid file path: " + io_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("Path is not a file");
  return {};
}

std::optional<std::string> file_extension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::vector<OpenWithHandler> list_open_with_handlers(const std::string& path) {
  std::vector<OpenWithHandler> handlers;
  const auto extension = file_extension(path);
  if (!extension || !is_valid_utf8(*extension)) return handlers;
  std::set<std::string> seen;
  for (auto& found : platform::handlers_for_file_name(std::filesystem::path(path).filename().string())) {
    std::string entry(trim_unicode_space(found.entry_path));
    if (entry.empty() || !is_regular_file(entry, nullptr)) continue;
    if (!seen.insert(canonical_key(entry)).second) continue;
    std::string name = trim_unicode_space(found.display_name).empty() ? fallback_display_name(entry)
                                                                       : to_utf8_lossy(found.display_name);
    handlers.push_back({std::move(entry), std::move(name)});
  }
  std::vector<std::pair<std::string, OpenWithHandler>> keyed;
  keyed.reserve(handlers.size());
  for (auto& handler : handlers) keyed.emplace_back(to_lower_full(handler.displayName), std::move(handler));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  handlers.clear();
  for (auto& [key, handler] : keyed) handlers.push_back(std::move(handler));
  return handlers;
}

Status validate_open_with_handler(const std::string& file_path, const std::string& app) {
  if (!is_regular_file(app, nullptr)) return fail("Application not found");
  const std::string wanted = canonical_key(app);
  for (const auto& handler : list_open_with_handlers(file_path)) {
    if (canonical_key(handler.appBundlePath) == wanted) return {};
  }
  return fail("Application is not a handler for this file");
}

Status open_path_with_handler(const std::string& file_path, const std::string& app) {
  std::string cause;
  if (!is_regular_file(app, &cause)) {
    if (!cause.empty()) return fail("handler not found: " + cause);
    return fail("handler is not an executable file");
  }
  if (auto launched = platform::launch_desktop_entry(app, file_path); !launched) {
    return fail("could not launch application: " + launched.error());
  }
  return {};
}

Result<std::string> ensure_open_with_probe(const std::filesystem::path& home, const std::string& extension) {
  std::string_view trimmed = trim_unicode_space(extension);
  while (trimmed.starts_with('.')) trimmed.remove_prefix(1);
  if (trimmed.find('\0') != std::string_view::npos) return fail("Invalid extension");
  const std::string normalised = to_lower_full(trimmed);
  if (normalised.empty() || normalised.find_first_of(std::string_view("/\\.\0", 4)) != std::string::npos) {
    return fail("Invalid extension");
  }
  const auto dir = home / "open-with-probes";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return fail("Failed to create open-with probes dir: " + io_error_text(error));
  const auto probe = dir / ("probe." + normalised);
  if (!std::filesystem::exists(probe, error)) {
    std::ofstream created(probe, std::ios::binary | std::ios::app);
    if (!created) return fail("Failed to create probe file: " + io_error_text(errno));
  }
  std::string text = probe.string();
  if (!is_valid_utf8(text)) return fail("Invalid probe path");
  return text;
}

}  // namespace quorex::open_with
