#pragma once

// How much one extraction may write. An archive's sizes are outside input: what it declares is
// checked before anything is written, and what is actually written is counted against the same
// bounds, since a declared size can lie.

#include <cstdint>
#include <limits>
#include <optional>

#include "core/result.h"

namespace quorex::services::archive {

// a + b, or the largest value where the sum would not fit.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

// The contents may take at most this many times the archive's own size...
inline constexpr std::uint64_t kExpansionRatio = 200;
// ...once they pass this much: small archives of repetitive text legitimately expand further.
inline constexpr std::uint64_t kExpansionFloor = std::uint64_t{100} << 20;
// What every entry costs on top of its bytes: its name, inode and block.
inline constexpr std::uint64_t kEntryCharge = 1024;

class ExtractionBudget {
 public:
  // `free_entries` is none where the file system does not count inodes.
  ExtractionBudget(std::uint64_t archive_size, std::uint64_t free_bytes, std::optional<std::uint64_t> free_entries);

  // Measures the free space of the file system that holds the folder `folder_fd`.
  static Result<ExtractionBudget> measure(std::uint64_t archive_size, int folder_fd);

  // Totals the archive declares, before anything is written.
  Status check_declared(std::uint64_t bytes, std::uint64_t entries) const;
  // One more entry that says it holds `declared` bytes.
  Status admit(std::uint64_t declared);
  // Bytes actually written.
  Status write(std::uint64_t bytes);

 private:
  Status check(std::uint64_t bytes, std::uint64_t entries) const;

  std::uint64_t archive_size_;
  std::uint64_t free_bytes_;
  std::optional<std::uint64_t> free_entries_;
  std::uint64_t ratio_limit_;
  std::uint64_t used_bytes_ = 0;
  std::uint64_t used_entries_ = 0;
};

}  // namespace quorex::services::archive
