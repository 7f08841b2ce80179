/*
 * Reads the conflict choice from text and finds a free name in a folder by looking at the disk.
 * Nothing is reserved, so a caller must still be ready to find the name taken.
 */
#include "services/file_ops/conflict_resolution.h"

#include <sys/stat.h>

#include <string>

#include "core/unicode.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

namespace {

bool taken(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

ConflictResolution parse_conflict_resolution(std::string_view text) {
  std::string lowered = to_lower_full(text);
  if (lowered == "replace") return ConflictResolution::Replace;
  if (lowered == "skip") return ConflictResolution::Skip;
  return ConflictResolution::Rename;
}

std::optional<fs::path> unique_destination_path(const fs::path& folder, std::string_view name) {
  fs::path plain = folder / fs::path(std::string(name));
  if (!taken(plain)) return plain;
  std::string_view stem = name;
  std::string_view extension;
  std::size_t dot = name.rfind('.');
  // Only the last dot counts, and a leading one does not: "a.tar.gz" becomes "a.tar (1).gz" and
  // ".profile" becomes ".profile (1)".
  if (dot != std::string_view::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  for (int n = 1; n <= 10000; ++n) {
    std::string candidate(stem);
    candidate += " (" + std::to_string(n) + ")";
    candidate += extension;
    fs::path path = folder / candidate;
    if (!taken(path)) return path;
  }
  return std::nullopt;
}

}  // namespace quorex::services::file_ops
