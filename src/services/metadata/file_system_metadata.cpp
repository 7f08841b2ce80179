/*
 * Gathers facts about a path from its name and one statx call, and offers that same function as an
 * extractor. The name fields are added first and need no existing file, so a path that cannot be
 * examined still yields them. Nothing here reports an error; a missing fact is a missing key.
 */
#include "services/metadata/file_system_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <span>
#include <string>

#include "core/utf8.h"

namespace quorex::metadata {

namespace {

class FileSystemExtractor final : public MetadataExtractor {
 public:
  MetadataKind kind() const override { return MetadataKind::generic; }
  std::span<const std::string_view> extensions() const override { return {}; }
  Result<MetadataMap> extract(const std::filesystem::path& path) const override { return file_system_metadata(path); }
};

void add_seconds(MetadataMap& fields, std::string_view key, std::int64_t seconds) {
  // Times before 1970 are left out.
  if (seconds >= 0) fields.emplace(std::string(key), std::to_string(seconds));
}

}  // namespace

MetadataMap file_system_metadata(const std::filesystem::path& path) {
  MetadataMap fields;
  const std::string name = path.filename().native();
  if (is_valid_utf8(name)) {
    fields.emplace("FileName", name);
    const auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz", ".profile" gives no Extension, and "a." gives an empty one.
    if (dot != std::string::npos && dot != 0) fields.emplace("Extension", name.substr(dot + 1));
  }
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return fields;
  fields.emplace("Size", std::to_string(info.stx_size));
  fields.emplace("IsFile", S_ISREG(info.stx_mode) ? "true" : "false");
  fields.emplace("IsDir", S_ISDIR(info.stx_mode) ? "true" : "false");
  add_seconds(fields, "Modified", info.stx_mtime.tv_sec);
  // Not every file system records a birth time; the returned mask tells whether this one did.
  if ((info.stx_mask & STATX_BTIME) != 0) add_seconds(fields, "Created", info.stx_btime.tv_sec);
  return fields;
}

std::unique_ptr<MetadataExtractor> make_file_system_extractor() { return std::make_unique<FileSystemExtractor>(); }

}  // namespace quorex::metadata
