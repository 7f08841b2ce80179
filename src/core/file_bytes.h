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

// The whole content of a file, or the system's error.
Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

// The same as octets, after `leading` zero bytes the caller fills in (one allocation).
Result<std::vector<std::uint8_t>, std::error_code> read_file_octets(const std::filesystem::path& path,
                                                                      std::size_t leading = 0);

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
