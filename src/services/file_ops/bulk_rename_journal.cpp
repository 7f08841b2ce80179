/*
 * Keeps the paths and identity of each item of a bulk rename in a small text file, and uses that
 * file to undo a rename that was cut short. BulkRenameJournalFile holds the record in memory;
 * begin fills it, and committed and rolling_back change it and write the whole file again. Those
 * two rely on entries that begin, or the record given to the constructor, has put there.
 * recover_bulk_renames reads the files back, and for a pending one roll_back works out where each
 * item is now and hands the plan to the ordinary rollback.
 */
#include "services/file_ops/bulk_rename_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/read_file.h"
#include "services/file_ops/bulk_rename.h"
#include "services/file_ops/path_text.h"
#include "core/staged_name.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "quorex bulk-rename journal 1";

// Paths are written as hexadecimal bytes: names from disk need not be text.
std::string hex(const fs::path& path) {
  // Each byte gives two digits, high half first: "a b" becomes 612062. No blank or line break
  // survives, so a path is always one field of a journal line. An empty path is written as "-"
  // because an empty field would vanish when the line is split at blanks.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : path.native()) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out.empty() ? "-" : out;
}

std::optional<fs::path> unhex(std::string_view text) {
  if (text == "-") return fs::path();
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    // from_chars stops at the first character that is no digit, so "6g" reads as 6 without an
    // error; only the check of the end position refuses it.
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(static_cast<char>(value));
  }
  return fs::path(bytes);
}

// lstat describes a link itself and not its target, so a renamed link is still recognised. The
// inode number is unique only within one device, hence the pair.
std::optional<std::pair<std::uint64_t, std::uint64_t>> identity_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair<std::uint64_t, std::uint64_t>{info.st_dev, info.st_ino};
}

// A name alone proves nothing after a crash, since another file may have taken it; the path counts
// only when the recorded device and inode are found there.
bool is_item(const fs::path& path, const BulkRenameJournalEntry& entry) {
  if (path.empty()) return false;
  auto id = identity_of(path);
  return id && id->first == entry.device && id->second == entry.inode;
}

// Rolls back one pending journal; the texts of what stayed out of place.
std::vector<std::string> roll_back(const fs::path& file, const BulkRenameJournal& journal) {
  std::vector<BulkRenamePlanEntry> entries;
  std::vector<std::string> problems;
  for (const BulkRenameJournalEntry& item : journal.entries) {
    BulkRenamePlanEntry entry;
    entry.source = path_text(item.original);
    entry.destination = path_text(item.destination);
    entry.original_path = item.original;
    entry.destination_path = item.destination;
    entry.current_path = item.original;
    entry.state = BulkRenameItemState::in_place;
    // The order of these tests matters. The hidden names come first, and the destination counts
    // only when the item is not at its original path: where both names reach one inode, as hard
    // links do, the item is taken as in place.
    if (item.rollback && is_item(*item.rollback, item)) {
      entry.current_path = *item.rollback;
      entry.state = BulkRenameItemState::staged;
    } else if (is_item(item.staged, item)) {
      entry.current_path = item.staged;
      entry.state = BulkRenameItemState::staged;
    } else if (!is_item(item.original, item) && is_item(item.destination, item)) {
      entry.current_path = item.destination;
      entry.state = BulkRenameItemState::committed;
    } else if (!is_item(item.original, item)) {
      problems.push_back(fmt::format("{}: not found at any of its bulk rename paths", entry.source));
    }
    // An item that was not found is added as well, still in_place. Entry i must stay journal item
    // i, because rolling_back matches the hidden names to the record by position.
    entries.push_back(std::move(entry));
  }
  // The rollback gets a journal over the same file, starting from the record just read, so a
  // second interruption can again be recovered from that file.
  BulkRenameJournalFile again(file, journal);
  BulkRenameFailed outcome = stage_bulk_rename_rollback("interrupted", BulkRenamePhase::rollback, entries,
                                                        disk_bulk_rename_steps(), &again);
  for (const BulkRenameRecoveryPath& left : outcome.recovery) {
    problems.push_back(fmt::format("{}: left at {}: {}", left.original_path, left.current_path.value_or("(nothing)"),
                                   left.error));
  }
  // The folders that got their names back are synced before the caller removes the journal; the
  // other way round, a crash could lose both the restored names and the record of them.
  for (const BulkRenameJournalEntry& item : journal.entries) {
    if (item.original.has_parent_path()) (void)sync_directory(item.original.parent_path());
  }
  return problems;
}

}  // namespace

Status BulkRenameJournalFile::begin(const std::vector<BulkRenamePlanEntry>& entries, const std::vector<fs::path>& staged) {
  if (file_.empty()) return {};
  // Starting from an empty record also sets the state back to pending. `staged` is read by the
  // position of the entry and must be at least as long as `entries`.
  record_ = {};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    struct stat info {};
    // The identity has to be taken while the item is still at its original path. A failure here
    // returns before the journal is written.
    if (::lstat(entries[i].original_path.c_str(), &info) != 0) {
      return fail(fmt::format("Could not stage {}: {}", entries[i].source, io_error_text(errno)));
    }
    record_.entries.push_back({entries[i].original_path, staged[i], entries[i].destination_path, std::nullopt,
                               static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
  }
  return write();
}

Status BulkRenameJournalFile::committed() {
  record_.state = BulkRenameJournalState::committed;
  return write();
}

Status BulkRenameJournalFile::rolling_back(const std::vector<std::optional<fs::path>>& names) {
  // committed sets its state in memory before it writes, so the record may say committed even when
  // that write failed. A rollback has to be pending, or recovery would drop the journal and leave
  // the items where they are.
  record_.state = BulkRenameJournalState::pending;
  for (std::size_t i = 0; i < names.size() && i < record_.entries.size(); ++i) {
    // A position without a new name keeps the rollback name it already had, such as one read from
    // an earlier journal.
    if (names[i]) record_.entries[i].rollback = names[i];
  }
  return write();
}

void BulkRenameJournalFile::finish() {
  if (file_.empty()) return;
  std::error_code ignored;
  fs::remove(file_, ignored);
  (void)sync_directory(file_.parent_path());
}

Status BulkRenameJournalFile::write() {
  if (file_.empty()) return {};
  auto written = write_bulk_rename_journal(file_, record_);
  if (!written) return fail("Could not write the bulk rename journal: " + written.error());
  return {};
}

Status write_bulk_rename_journal(const fs::path& file, const BulkRenameJournal& journal) {
  std::string text(kHeader);
  // After the header and the state comes one line per item: device, inode, original, staged,
  // destination, rollback. Device 5, inode 9, /a staged as /s on its way to /b gives "5 9 2f61
  // 2f73 2f62 -".
  text += journal.state == BulkRenameJournalState::committed ? "\ncommitted\n" : "\npending\n";
  for (const BulkRenameJournalEntry& e : journal.entries) {
    text += fmt::format("{} {} {} {} {} {}\n", e.device, e.inode, hex(e.original), hex(e.staged), hex(e.destination),
                        e.rollback ? hex(*e.rollback) : std::string("-"));
  }
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return fail("Failed to create " + path_text(file.parent_path()) + ": " + io_error_text(error));
  return write_file_durably(file, text, staged_name(file.filename().native(), staged_kind::save));
}

Result<BulkRenameJournal> read_bulk_rename_journal(const fs::path& file) {
  auto text = read_whole_file(file);
  if (!text) return fail("Failed to read " + path_text(file) + ": " + text.error());
  std::istringstream lines(*text);
  std::string line;
  auto broken = [&] { return fail(path_text(file) + " is not a bulk rename journal"); };
  if (!std::getline(lines, line) || line != kHeader) return broken();
  BulkRenameJournal journal;
  if (!std::getline(lines, line) || (line != "pending" && line != "committed")) return broken();
  journal.state = line == "committed" ? BulkRenameJournalState::committed : BulkRenameJournalState::pending;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    BulkRenameJournalEntry e;
    std::string original, staged, destination, rollback;
    // All six fields must be there, so a blank or shortened line makes the whole journal
    // unreadable instead of dropping one item.
    if (!(fields >> e.device >> e.inode >> original >> staged >> destination >> rollback)) return broken();
    auto o = unhex(original), s = unhex(staged), d = unhex(destination), r = unhex(rollback);
    if (!o || !s || !d || !r) return broken();
    e.original = *o;
    e.staged = *s;
    e.destination = *d;
    // "-" comes back as an empty path, which here means that no rollback name was chosen.
    if (!r->empty()) e.rollback = *r;
    journal.entries.push_back(std::move(e));
  }
  return journal;
}

std::vector<std::string> recover_bulk_renames(const fs::path& folder) {
  std::vector<std::string> problems;
  std::error_code error;
  // A folder that cannot be opened sets `error` at once, so the loop does not run and the answer
  // is empty.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path file = it->path();
    if (file.extension() != ".journal") continue;
    auto journal = read_bulk_rename_journal(file);
    if (!journal) {
      problems.push_back(journal.error());
      continue;
    }
    // A committed journal needs no work on the items: they have their new names, and only the file
    // is left to remove.
    if (journal->state == BulkRenameJournalState::pending) {
      auto left = roll_back(file, *journal);
      problems.insert(problems.end(), left.begin(), left.end());
    }
    fs::remove(file, error);
    error.clear();
  }
  (void)sync_directory(folder);
  return problems;
}

}  // namespace quorex::services::file_ops
