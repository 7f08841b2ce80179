/*
 * Holds one extraction to two limits on bytes, a multiple of the archive's own size and the free
 * space, and to the free inodes where they are known. The declared totals are tested without
 * changing anything; after that, admit counts an entry and write counts its real bytes. These
 * running totals only grow, and the public tests all end in the same private check.
 */
#include "services/archive/extraction_budget.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

#include <fmt/format.h>

#include "core/io_error.h"

namespace quorex::services::archive {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} bytes", bytes);
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stops at EiB, the last unit. 1536 gives "1.5 KiB", and 1048576 gives "1.0 MiB" after one turn.
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

}  // namespace

// The floor decides up to an archive of 512 KiB, where 200 times the size is exactly 100 MiB; an
// archive of 1 MiB may expand to 200 MiB.
ExtractionBudget::ExtractionBudget(std::uint64_t archive_size, std::uint64_t free_bytes,
                                   std::optional<std::uint64_t> free_entries)
    : archive_size_(archive_size),
      free_bytes_(free_bytes),
      free_entries_(free_entries),
      ratio_limit_(std::max(kExpansionFloor, saturating_mul(archive_size, kExpansionRatio))) {}

Result<ExtractionBudget> ExtractionBudget::measure(std::uint64_t archive_size, int folder_fd) {
  struct statvfs info {};
  if (::fstatvfs(folder_fd, &info) != 0) return fail("Failed to read the free space: " + io_error_text(errno));
  const std::uint64_t free_bytes = saturating_mul(info.f_bavail, info.f_frsize);
  std::optional<std::uint64_t> free_entries;
  // A total of zero inodes leaves the entry limit unset; taking the free count as it stands could
  // refuse the first entry.
  if (info.f_files != 0) free_entries = info.f_favail;
  return ExtractionBudget(archive_size, free_bytes, free_entries);
}

// Reaching a bound exactly still passes. When the ratio limit lies above the free space the first
// test is skipped, and the second catches the same excess.
Status ExtractionBudget::check(std::uint64_t bytes, std::uint64_t entries) const {
  // The tighter bound is the one that speaks.
  if (bytes > ratio_limit_ && ratio_limit_ <= free_bytes_) {
    return fail(fmt::format(
        "Refused to extract: the contents would take more than {}, over {} times the archive's own size of {}; "
        "it looks like a decompression bomb",
        size_text(ratio_limit_), kExpansionRatio, size_text(archive_size_)));
  }
  if (bytes > free_bytes_) {
    return fail(fmt::format("Not enough free space to extract: the contents would take more than the {} free",
                            size_text(free_bytes_)));
  }
  if (free_entries_ && entries > *free_entries_) {
    return fail(fmt::format("Not enough free space to extract: the archive holds more items than the {} the file "
                            "system has room for",
                            *free_entries_));
  }
  return {};
}

Status ExtractionBudget::check_declared(std::uint64_t bytes, std::uint64_t entries) const {
  return check(saturating_add(bytes, saturating_mul(entries, kEntryCharge)), entries);
}

// Only the fixed charge joins the running total. The declared size is tested but not added,
// because write counts the real bytes and they would otherwise count twice.
Status ExtractionBudget::admit(std::uint64_t declared) {
  ++used_entries_;
  used_bytes_ = saturating_add(used_bytes_, kEntryCharge);
  return check(saturating_add(used_bytes_, declared), used_entries_);
}

Status ExtractionBudget::write(std::uint64_t bytes) {
  used_bytes_ = saturating_add(used_bytes_, bytes);
  return check(used_bytes_, used_entries_);
}

}  // namespace quorex::services::archive
