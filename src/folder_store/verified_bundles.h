#pragma once

// The bundles the root listing has opened and checked, each with what its files and its commit
// counter looked like then. A bundle found unchanged is not opened and checked again.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/uuid.h"

namespace quorex::sqlite {
class Database;
}

namespace quorex::folder_store {

// A file as lstat saw it; an absent file and an empty one read alike when `empty_is_absent`.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp read_file_stamp(const std::filesystem::path& path, bool empty_is_absent = false);

// The bundle folder's identity, its database and the database's header (whose change counter every
// commit outside write-ahead logging raises), the write-ahead log and rollback journal,
// presentation.json and the legacy schema.json, with the generation and commit revision
// metadata.db holds.
struct BundleStamp {
  FileStamp root;
  FileStamp database;
  std::string header;
  FileStamp wal;
  FileStamp journal;
  FileStamp presentation;
  FileStamp legacy_schema;
  std::string store_generation;
  std::int64_t commit_revision = 0;
  friend bool operator==(const BundleStamp&, const BundleStamp&) = default;
};

// None when metadata.db cannot be read. With `open`, a connection of this process to that
// metadata.db outside any transaction, its rows and header are read through it; else through a
// read-only connection of its own.
std::optional<BundleStamp> read_bundle_stamp(const std::filesystem::path& bundle_root,
                                             sqlite::Database* open = nullptr);

// One table for the process, by registered root path; its own lock guards it, and no file is
// read under that lock. The facts it holds are about files, so stores may share it.
class VerifiedBundles {
 public:
  static VerifiedBundles& shared();

  // True when the root's bundle passed its checks under this binding and is unchanged since.
  bool holds(const std::string& root_path, const std::filesystem::path& bundle_root, const Uuid& folder_id,
             const Uuid& bundle_generation) const;
  void remember(const std::string& root_path, const std::filesystem::path& bundle_root, const Uuid& folder_id,
                const Uuid& bundle_generation, BundleStamp stamp);
  void forget(const std::string& root_path);

 private:
  static constexpr std::size_t kMaxBundles = 1024;
  struct Verified {
    std::filesystem::path bundle_root;
    Uuid folder_id{};
    Uuid bundle_generation{};
    BundleStamp stamp;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Verified> bundles_;
};

}  // namespace quorex::folder_store
