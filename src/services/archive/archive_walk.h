#pragma once

// The walk that packs inputs into an archive: which entries, in which order, and the error
// texts of each format. What an entry becomes in the archive is the sink's concern.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <string_view>

#include "core/result.h"
#include "services/archive/archive_compress.h"

namespace quorex::services::archive {

// Receives the entries of a walk in order. A failure is the reason alone; the walk says what
// failed in the text of the archive's format.
class PackSink {
 public:
  virtual ~PackSink() = default;
  // `name` has no trailing slash.
  virtual Status add_folder(const std::string& name, const struct stat& info) = 0;
  virtual Status add_link(const std::string& name, const struct stat& info, const std::string& target) = 0;
  // `info.st_size` bytes follow in add_data calls, or fewer when the file shrank since being
  // looked at; end_file pads a short file with zeros.
  virtual Status begin_file(const std::string& name, const struct stat& info) = 0;
  virtual Status add_data(const char* data, std::size_t size) = 0;
  virtual Status end_file() = 0;
};

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& info);

// Each input under its own name, a folder with everything below it in sorted order; links are
// handed over as links, devices, FIFOs, sockets and the `skipped` files are left out, and a
// folder met again inside itself (a bind mount) is not walked twice. A walk that stores nothing
// fails with kNothingToCompress.
inline constexpr std::string_view kNothingToCompress =
    "No files to compress: none of the chosen items is a readable file, folder or link";
Status pack_inputs(const std::vector<std::string>& paths, PackSink& sink, CompressFormat format,
                   std::vector<FileIdentity> skipped);

}  // namespace quorex::services::archive
