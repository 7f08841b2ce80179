#pragma once

// A file of a fuzz input's bytes for the decoders that read a path: one folder in memory-backed
// /dev/shm for the process, one file name per call site.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorex::fuzzing {

inline const std::filesystem::path& fuzz_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = "/dev/shm/quorex-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// `name` in the folder, holding exactly `data`.
inline std::filesystem::path fuzz_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz_folder() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  return path;
}

}  // namespace quorex::fuzzing
