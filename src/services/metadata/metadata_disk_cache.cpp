/*
 * Keeps each metadata map as a small JSON file whose place follows from the path, size and
 * modification time of the media file. A changed file therefore looks under another key and its
 * old entry is not found. Reading treats every failure as a miss, while writing reports failures
 * to the caller. Writer and parser share the format version and the rule that an empty map is not
 * an entry.
 */
#include "services/metadata/metadata_disk_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/blake3_hash.h"
#include "core/descriptor_name.h"
#include "core/staged_name.h"
#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/file_bytes.h"
#include "core/write_all.h"
#include "json/read.h"
#include "json/write.h"
#include "services/files/file_stat.h"

namespace quorex::metadata {

namespace {

namespace fs = std::filesystem;

// The provider name and version take part in locating an entry, whereas kFormatVersion is stored
// inside the document and compared on reading. Raising the latter turns existing entries into
// misses.
constexpr std::string_view kProvider = "file-meta";
constexpr std::uint32_t kProviderVersion = 1;
constexpr std::uint32_t kFormatVersion = 1;
// A stored entry is a few kilobytes; anything far larger is not ours.
constexpr std::size_t kEntryReadCap = 16u << 20;

Result<fs::path> entry_path(const artifact_cache::ArtifactCache& cache, std::string_view key) {
  return artifact_cache::artifact_file_path(cache, artifact_cache::ArtifactNamespace::Metadata, kProvider,
                                            kProviderVersion, key, "json");
}

// One value that is not a string rejects the whole entry, so a caller does not receive a partial
// map as if it were complete.
std::optional<MetadataMap> read_data(const json::Value& data) {
  if (!data.is_object()) return std::nullopt;
  MetadataMap fields;
  for (const auto& [key, value] : data.items()) {
    if (!value.is_string()) return std::nullopt;
    fields.insert_or_assign(key, value.get<std::string>());
  }
  return fields;
}

Status write_file(const fs::path& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(io_error_text(errno));
  if (int error = write_all(fd, bytes); error != 0) {
    ::close(fd);
    return fail(io_error_text(error));
  }
  // Some file systems report a delayed write error only at close, so its result counts as part of
  // the write.
  if (::close(fd) != 0) return fail(io_error_text(errno));
  return {};
}

}  // namespace

// For a path used as it stands, "/m/a.jpg" with size 1200 and time 5000 hashes
// "/m/a.jpg|1200|5000". Without the bars, size 12 with time 3 and size 1 with time 23 would give
// the same text.
std::string metadata_cache_key(std::string_view path, std::uint64_t size, std::int64_t modified_ms) {
  std::string text = name_behind_descriptor(path);
  text += '|';
  text += std::to_string(size);
  text += '|';
  text += std::to_string(modified_ms);
  return blake3_hex(text);
}

// A map holding only Size 10 becomes {"v":1,"data":{"Size":"10"}}.
std::string metadata_cache_document(const MetadataMap& fields) {
  json::Writer writer;
  writer.begin_object();
  writer.key("v");
  writer.integer(kFormatVersion);
  writer.key("data");
  writer.begin_object();
  for (const auto& [key, value] : fields) {
    writer.key(key);
    writer.string(value);
  }
  writer.end_object();
  writer.end_object();
  return std::move(writer).take();
}

// Accepts the object form written above and also a two-element array, [1, {...}], with the version
// first.
std::optional<MetadataMap> parse_metadata_cache_document(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  const json::Value* version = nullptr;
  const json::Value* data = nullptr;
  if (parsed->is_object()) {
    if (auto v = parsed->find("v"); v != parsed->end()) version = &*v;
    if (auto d = parsed->find("data"); d != parsed->end()) data = &*d;
  } else if (parsed->is_array() && parsed->size() == 2) {
    version = &(*parsed)[0];
    data = &(*parsed)[1];
  }
  // The type is checked before the number is read, so a version such as "1" or -1 is a miss.
  if (version == nullptr || data == nullptr || !version->is_number_unsigned()) return std::nullopt;
  if (version->get<std::uint64_t>() != kFormatVersion) return std::nullopt;
  auto fields = read_data(*data);
  if (!fields || fields->empty()) return std::nullopt;
  return fields;
}

std::optional<MetadataMap> read_metadata_disk_cache(const artifact_cache::ArtifactCache& cache,
                                                    std::string_view path, std::uint64_t size,
                                                    std::int64_t modified_ms) {
  auto target = entry_path(cache, metadata_cache_key(path, size, modified_ms));
  if (!target) return std::nullopt;
  auto bytes = read_file_bytes(*target, kEntryReadCap);
  if (!bytes) return std::nullopt;
  return parse_metadata_cache_document(*bytes);
}

Status write_metadata_disk_cache(artifact_cache::ArtifactCache& cache, const std::string& path, std::uint64_t size,
                                 std::int64_t modified_ms, const MetadataMap& fields) {
  // Nothing to store counts as success; the parser would refuse an empty entry anyway.
  if (fields.empty()) return {};
  const auto now = QX_TRY(files::stat_size_and_modified(path));
  // The fields were taken under the caller's identity. If the file no longer has it, they may
  // describe other content, so nothing is stored.
  if (now.size != size || now.modified != modified_ms) return fail(std::string(kIdentityChanged));
  const auto key = metadata_cache_key(path, size, modified_ms);
  const auto target = QX_TRY(entry_path(cache, key));
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return fail("Failed to create metadata cache dir: " + io_error_text(error));
  const auto document = metadata_cache_document(fields);
  // Staged in the target's own directory, so the rename stays within one file system and replaces
  // the entry in one step: a reader finds the old document or the complete new one.
  const auto temporary = target.parent_path() / staged_name(target.filename().native(), staged_kind::save);
  if (auto wrote = write_file(temporary, document); !wrote) {
    ::unlink(temporary.c_str());
    return fail("Failed to write metadata cache: " + wrote.error());
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const int cause = errno;
    ::unlink(temporary.c_str());
    return fail("Failed to finalize metadata cache: " + io_error_text(cause));
  }
  (void)artifact_cache::trim_artifact_cache_to_budget(cache, document.size());
  // The entry is already in place, so the outcome of trimming does not turn the write into a
  // failure.
  return {};
}

}  // namespace quorex::metadata
