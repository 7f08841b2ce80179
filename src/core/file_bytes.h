#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.h"

namespace quorex {

// The most a whole-file read takes: 512 MiB.
inline constexpr std::size_t kWholeFileReadLimit = std::size_t{512} << 20;

// Why a file was not read, besides the system's own errors; io_error_text gives the text:
// "not a regular file (a named pipe)", "... (a character device)", "... (a block device)",
// "... (a socket)", "not a regular file", and "file is larger than the read limit of 512 MiB"
// (the limit in force).
enum class FileReadError { NamedPipe = 1, CharacterDevice, BlockDevice, Socket, NotRegular, TooLarge };
std::error_code make_error_code(FileReadError error, std::size_t limit = kWholeFileReadLimit);

// Opens a file for reading without ever waiting (a named pipe with no writer, a device):
// anything but a regular file or a folder (whose reads fail with the system's error) is
// refused. The descriptor is the caller's to close.
Result<int, std::error_code> open_file_for_reading(const std::filesystem::path& path);

// The whole content of a file, or the system's error or a FileReadError; a file larger than
// `limit`, or one that grows past it while read, is refused.
Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path,
                                                     std::size_t limit = kWholeFileReadLimit);

// The same from an open descriptor (the caller's, left open), read from where it stands.
Result<std::string, std::error_code> read_descriptor_bytes(int fd, std::size_t limit = kWholeFileReadLimit);

// The same as octets, after `leading` zero bytes the caller fills in (one allocation).
Result<std::vector<std::uint8_t>, std::error_code> read_file_octets(const std::filesystem::path& path,
                                                                      std::size_t leading = 0,
                                                                      std::size_t limit = kWholeFileReadLimit);

// A failure of `create_file_durably`: creating the file, or writing, flushing and closing it.
struct CreateFileError {
  enum class Step { Create, Persist };
  Step step;
  std::error_code error;
};

// Creates `path`, which must not exist yet, writes `bytes` and flushes them to disk before
// closing. A file left half-written by a failure is removed.
Result<void, CreateFileError> create_file_durably(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorex
