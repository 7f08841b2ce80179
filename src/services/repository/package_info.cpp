/*
 * Reads a folder's package.json and reduces it to a few fields, stopping at the first step that
 * fails: path, existence, bytes, UTF-8, JSON. A file that is not there is a success without a
 * value, while one that is there but cannot be read or parsed is a failure. A field of the wrong
 * JSON type is treated as absent and does not spoil the others.
 */
#include "services/repository/package_info.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/utf8.h"
#include "services/files/path_argument.h"

namespace quorex::repository {

namespace {

std::optional<std::string> string_at(const std::map<std::string, json::Value>& top, const char* key) {
  auto found = top.find(key);
  if (found == top.end() || !found->second.is_string()) return std::nullopt;
  return found->second.get<std::string>();
}

// The pointer leads into the map passed in, so it is valid only while that map lives unchanged.
const json::Value* object_at(const std::map<std::string, json::Value>& top, const char* key) {
  auto found = top.find(key);
  if (found == top.end() || !found->second.is_object()) return nullptr;
  return &found->second;
}

}  // namespace

Result<std::optional<PackageInfo>> get_package_info(const std::string& folder) {
  if (!files::check_absolute_path(folder)) return std::optional<PackageInfo>{};
  const auto file = std::filesystem::path(folder) / "package.json";
  struct stat info {};
  // Any stat failure counts as having no package.json, a dangling link or a denied folder
  // included.
  if (::stat(file.c_str(), &info) != 0) return std::optional<PackageInfo>{};

  auto bytes = read_file_bytes(file, kPackageJsonReadLimit);
  if (!bytes) return fail("Failed to read package.json: " + io_error_text(bytes.error()));
  if (auto bad = first_utf8_error(*bytes)) return fail("Failed to read package.json: " + bad->describe());

  auto top = json::from_text<std::map<std::string, json::Value>>(*bytes);
  if (!top) return fail("Failed to parse package.json: " + top.error().display());

  PackageInfo out;
  out.name = string_at(*top, "name");
  out.version = string_at(*top, "version");
  out.description = string_at(*top, "description");
  // Only the names are taken; the type of a command is not checked.
  if (const auto* scripts = object_at(*top, "scripts")) {
    // A parsed object keeps its keys in byte order, each once.
    for (const auto& [name, command] : scripts->items()) out.scripts.push_back(name);
  }
  if (const auto* deps = object_at(*top, "dependencies")) out.dependencies_count = deps->size();
  if (const auto* deps = object_at(*top, "devDependencies")) out.dev_dependencies_count = deps->size();
  return std::optional<PackageInfo>(std::move(out));
}

}  // namespace quorex::repository
