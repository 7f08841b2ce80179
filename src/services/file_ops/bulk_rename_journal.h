#pragma once

// The durable record of one bulk rename: written before the first rename and removed once
// the rename is settled, so that a crash part-way is rolled back at the next start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::services::file_ops {

struct BulkRenameJournalEntry {
  std::filesystem::path original;
  std::filesystem::path staged;
  std::filesystem::path destination;
  std::optional<std::filesystem::path> rollback;  // the rollback's hidden name, once chosen
  // The item itself, which tells it apart wherever it is.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const BulkRenameJournalEntry&, const BulkRenameJournalEntry&) = default;
};

// Pending: the items may be anywhere along their way and are put back. Committed: every item
// took its destination, and the rename stands.
enum class BulkRenameJournalState { pending, committed };

struct BulkRenameJournal {
  BulkRenameJournalState state = BulkRenameJournalState::pending;
  std::vector<BulkRenameJournalEntry> entries;

  friend bool operator==(const BulkRenameJournal&, const BulkRenameJournal&) = default;
};

struct BulkRenamePlanEntry;

// The journal file of one run, rewritten before each phase that renames. An empty path keeps
// no journal (every step then succeeds at once).
class BulkRenameJournalFile {
 public:
  explicit BulkRenameJournalFile(std::filesystem::path file, BulkRenameJournal record = {})
      : file_(std::move(file)), record_(std::move(record)) {}

  // Records every item's identity and paths before the first of them moves.
  Status begin(const std::vector<BulkRenamePlanEntry>& entries, const std::vector<std::filesystem::path>& staged);
  // Every item is at its destination: from here on a crash keeps the rename.
  Status committed();
  // The rollback's hidden names (by plan position), before its first rename.
  Status rolling_back(const std::vector<std::optional<std::filesystem::path>>& names);
  // The rename is settled: the journal goes.
  void finish();

 private:
  Status write();

  std::filesystem::path file_;
  BulkRenameJournal record_;
};

// Replaces the journal file whole and syncs it and its folder (created when missing).
Status write_bulk_rename_journal(const std::filesystem::path& file, const BulkRenameJournal& journal);
Result<BulkRenameJournal> read_bulk_rename_journal(const std::filesystem::path& file);

// Settles every journal in `folder`: a pending rename is rolled back, each item found by its
// identity at whichever of its paths it is; then the journal goes. Answers one text per item
// that could not be put back (and per journal that could not be read, which stays).
std::vector<std::string> recover_bulk_renames(const std::filesystem::path& folder);

}  // namespace quorex::services::file_ops
