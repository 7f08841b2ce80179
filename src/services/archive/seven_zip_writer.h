#pragma once

// A 7z archive written to an open, empty file: the files' bytes in walk order as one LZMA2
// stream (one folder, one coder), then the header with every file's size, CRC32, name,
// modification time and attributes, itself compressed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/archive/archive_walk.h"

namespace quorex::services::archive {

class Lzma2Blocks;

class SevenZipWriter final : public PackSink {
 public:
  explicit SevenZipWriter(int fd);
  ~SevenZipWriter() override;

  // Leaves room for the signature header that finish fills in.
  Status start();
  Status add_folder(const std::string& name, const struct stat& info) override;
  Status add_link(const std::string& name, const struct stat& info, const std::string& target) override;
  Status begin_file(const std::string& name, const struct stat& info) override;
  Status add_data(const char* data, std::size_t size) override;
  Status end_file() override;
  Status finish();

 private:
  struct Entry {
    std::string name;  // UTF-16LE, without its terminating zero
    bool has_stream = false;
    bool folder = false;
    std::uint64_t mtime = 0;  // FILETIME: 100 ns since 1601
    std::uint32_t attributes = 0;
  };
  Status add_entry(const std::string& name, const struct stat& info, bool has_stream, bool folder);
  Status add_stream_bytes(const char* data, std::size_t size);
  std::string header(std::uint64_t packed_size) const;

  int fd_;
  std::unique_ptr<Lzma2Blocks> blocks_;
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> stream_sizes_;
  std::vector<std::uint32_t> stream_crcs_;
  std::uint64_t unpacked_size_ = 0;
  std::uint64_t file_left_ = 0;  // bytes the open file still owes its stream
};

}  // namespace quorex::services::archive
