// Commits 10,000 EnsureMember and 10,000 SetCell mutations on a bundle in WAL and in DELETE
// journal mode, beside the sqlite3 shell running the same statements one transaction each under
// synchronous=FULL (the two sides alternate in rounds of 1,000); and runs the bundle integrity
// check on bundles of 1,000 and 100,000 members beside
// `sqlite3 metadata.db "PRAGMA quick_check; PRAGMA foreign_key_check"`. Needs sqlite3.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sqlite/database.h"
#include "core/sqlite/transaction.h"
#include "folder_store/structured/bundle_schema.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/domain_commit.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using Clock = std::chrono::steady_clock;

constexpr int kCommits = 10'000;
constexpr const char* kFolderId = "5d1f0a52-3c8e-4b7a-9f21-6a0c2e9b4d11";
constexpr const char* kGeneration = "e3b7c6a1-0f24-4d8e-a5b3-19c7d2f08e42";
constexpr const char* kProperty = "10000000-0000-4000-8000-000000000001";

using quorex::bench::Scratch;

// For the set-up steps: a bundle that is only half made would spoil the figures, so an error is
// printed and ends the program.
void must(const quorex::sqlite::Result<void>& done) {
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().message.c_str());
    std::abort();
  }
}

// The number fills the last twelve digits: 7 gives 30000000-0000-4000-8000-000000000007. The
// set-up, the shell's statements and `SetCell` all get their ids here, so the same `i` means the
// same member. The 36 characters and the final zero fit in `text`.
std::string member_id(int i) {
  char text[40];
  std::snprintf(text, sizeof text, "30000000-0000-4000-8000-%012d", i);
  return text;
}

// Serves both to fill a bundle and as the shell's half of the `EnsureMember` commits. `now`
// becomes the observed, created and updated times alike.
std::string member_insert(int i, std::int64_t now) {
  return "INSERT INTO members (member_id, relative_path, basename, member_kind, lifecycle, entity_revision,"
         " catalog_revision, observed_size, observed_mtime_unix_ms, observed_ctime_unix_ms, platform_identity,"
         " content_fingerprint, created_at_unix_ms, updated_at_unix_ms) VALUES ('" +
         member_id(i) + "', 'docs/file-" + std::to_string(i) + ".txt', 'file-" + std::to_string(i) +
         ".txt', 'file', 'active', 1, 1, 100, " + std::to_string(now) + ", NULL, NULL, NULL, " + std::to_string(now) +
         ", " + std::to_string(now) + ");\n";
}

// Bumps the workspace's commit number, once in each of the shell's transactions. MAX keeps the
// stored time from moving back when `now` is earlier.
std::string advance(std::int64_t now) {
  return "UPDATE workspace_state SET commit_revision = commit_revision + 1, updated_at_unix_ms ="
         " MAX(updated_at_unix_ms, " + std::to_string(now) + ") WHERE singleton = 1;\n";
}

// A bundle database with `members` members and one text property, in the given journal mode.
fs::path make_bundle(const fs::path& dir, const char* journal_mode, int members) {
  fs::create_directories(dir);
  fs::path file = dir / "metadata.db";
  auto db = quorex::sqlite::Database::open(file, {.create = true}).value();
  // Has to come before BEGIN, since SQLite does not change to or from WAL inside a transaction.
  must(db.set_journal_mode(journal_mode));
  // One transaction for the schema and all rows: the 100,000 members are then synced to disk once
  // and not one by one.
  must(db.execute("BEGIN"));
  must(db.execute(sf::bundle_schema_sql()));
  must(db.execute(std::string("INSERT INTO workspace_state VALUES (1, '") + kFolderId + "', '" + kGeneration +
                  "', 1, 0, 0, 1, 1); INSERT INTO presentation_coordination VALUES (1, NULL, 0, NULL, 1);"
                  " INSERT INTO properties (property_id, name, display_name, property_kind, display_order,"
                  " definition_revision, created_at_unix_ms, updated_at_unix_ms) VALUES ('" +
                  kProperty + "', 'note', 'Note', 'text', 0, 1, 1, 1);"));
  for (int i = 0; i < members; ++i) must(db.execute(member_insert(i, 1)));
  // Both numbers live in the database's header and are written in the same transaction, so they
  // arrive together with the schema or not at all.
  must(db.execute("PRAGMA application_id = " + std::to_string(sf::kBundleApplicationId) + "; PRAGMA user_version = 1"));
  must(db.execute("COMMIT"));
  return file;
}

quorex::sqlite::Database open_bundle(const fs::path& file) {
  auto db = quorex::sqlite::Database::open(file, {.threading = quorex::sqlite::Threading::MultiThread}).value();
  if (!sf::configure_structured_connection(db)) std::abort();
  return db;
}

double seconds_of(const auto& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double shell_seconds(const std::string& command) {
  return seconds_of([&] {
    // A failing command ends the program, so that its short time is never taken for a good one.
    if (std::system(command.c_str()) != 0) std::abort();
  });
}

// Lets the disk finish what the bundles' making or an earlier benchmark left to write back.
void settle_disk() { ::sync(); }

// Runs a script of one-transaction statements through the sqlite3 shell.
double shell_script_seconds(const fs::path& file, const char* journal_mode, const std::string& body) {
  fs::path script = file.parent_path() / "script.sql";
  // These settings stand at the top of each script because each round starts a new shell, and
  // foreign keys and synchronous belong to the connection, not the file. The stream is a temporary
  // that truncates the previous round's script and closes before the shell starts.
  std::ofstream(script) << "PRAGMA foreign_keys = ON;\nPRAGMA synchronous = FULL;\nPRAGMA journal_mode = "
                        << journal_mode << ";\n" << body;
  return shell_seconds("sqlite3 '" + file.native() + "' < '" + script.native() + "' > /dev/null");
}

// Both times are totals over all `kCommits`. With 2 s for ours and 3 s for the shell, the rates
// are 5,000 and about 3,333 and the ratio is 1.5.
void report_rates(benchmark::State& state, double ours_seconds, double peer_seconds) {
  state.counters["quorex_commits_per_s"] = kCommits / ours_seconds;
  state.counters["sqlite3_commits_per_s"] = kCommits / peer_seconds;
  state.counters["ratio"] = peer_seconds / ours_seconds;  // above 1: faster than the shell
}

// The benchmark's argument, shown as `delete_journal`: 0 is WAL, 1 is DELETE. Both sides take
// their mode from here.
const char* mode_of(const benchmark::State& state) { return state.range(0) == 0 ? "WAL" : "DELETE"; }

// The commits in ten rounds, ours then the shell's in each, so that both sides meet the disk
// alike: its syncs slow down and speed up with the host's own write-back. Commit `i` of ours
// is `commit(i)`; the shell's is the statements `statements(i)` in a transaction.
template <class Commit, class Statements>
void alternate_commits(benchmark::State& state, const fs::path& peer_file, const Commit& commit,
                       const Statements& statements) {
  constexpr int kRounds = 10;
  double ours = 0;
  double peer = 0;
  settle_disk();
  for (int round = 0; round < kRounds; ++round) {
    // Multiplying before dividing makes the ranges meet without a gap or overlap: round 3 runs
    // from 3,000 up to but not including 4,000, and the last round ends at `kCommits`.
    const int first = round * kCommits / kRounds;
    const int last = (round + 1) * kCommits / kRounds;
    ours += seconds_of([&] {
      for (int i = first; i < last; ++i) commit(i);
    });
    std::string body;
    // Put together outside the timed part. What is timed for the shell is its run, start-up
    // included, once per round.
    for (int i = first; i < last; ++i) body += "BEGIN;\n" + statements(i) + "COMMIT;\n";
    peer += shell_script_seconds(peer_file, mode_of(state), body);
  }
  report_rates(state, ours, peer);
}

void BM_CommitEnsureMember(benchmark::State& state) {
  const char* mode = mode_of(state);
  for (auto _ : state) {
    Scratch scratch;
    // Each side has a bundle of its own, made alike, so the shell's inserts do not collide with
    // the same members in ours. Both start with no members, so each commit adds a new one.
    fs::path ours_file = make_bundle(scratch.root / "ours", mode, 0);
    fs::path peer_file = make_bundle(scratch.root / "peer", mode, 0);
    auto db = open_bundle(ours_file);
    alternate_commits(
        state, peer_file,
        [&](int i) {
          sf::mutation::EnsureMember m{.relative_path = "docs/file-" + std::to_string(i) + ".txt",
                                       .basename = "file-" + std::to_string(i) + ".txt",
                                       .observed_size = 100,
                                       .observed_mtime_unix_ms = 1};
          // The mutation is built afresh for each commit and moved in. The second argument is the
          // bundle's folder, not the database file.
          if (!sf::commit_structured_domain_mutation(db, ours_file.parent_path(), std::move(m), sf::unix_now_ms())) {
            std::abort();
          }
        },
        [](int i) { return member_insert(i, 2) + advance(2); });
  }
}
// A single iteration covers all 10,000 commits on both sides and the making of the bundles, so the
// rates are in the counters and not in the benchmark's time.
BENCHMARK(BM_CommitEnsureMember)->Arg(0)->Arg(1)->ArgName("delete_journal")->Iterations(1)->Unit(benchmark::kSecond);

void BM_CommitSetCell(benchmark::State& state) {
  const char* mode = mode_of(state);
  const auto property = quorex::parse_uuid(kProperty).value();
  for (auto _ : state) {
    Scratch scratch;
    // The members are there beforehand, since a cell needs one to belong to. Commit `i` sets the
    // cell of member `i`, so each cell is written once.
    fs::path ours_file = make_bundle(scratch.root / "ours", mode, kCommits);
    fs::path peer_file = make_bundle(scratch.root / "peer", mode, kCommits);
    auto db = open_bundle(ours_file);
    alternate_commits(
        state, peer_file,
        [&](int i) {
          // `member_id(i)` gives the id the set-up inserted for this number, so `i` must stay
          // below `kCommits`.
          sf::mutation::SetCell m{.member_id = quorex::parse_uuid(member_id(i)).value(),
                                  .property_id = property,
                                  .value = std::string("value ") + std::to_string(i)};
          if (!sf::commit_structured_domain_mutation(db, ours_file.parent_path(), std::move(m), sf::unix_now_ms())) {
            std::abort();
          }
        },
        [](int i) {
          // A cell's value may sit in either of two tables, so both are cleared before the new one
          // goes in; that keeps a cell from holding two values. Here the deletes find nothing, but
          // their look-ups are part of the cost.
          std::string where = "member_id = '" + member_id(i) + "' AND property_id = '" + kProperty + "'";
          return "DELETE FROM member_scalar_values WHERE " + where + ";\nDELETE FROM member_option_values WHERE " +
                 where + ";\nINSERT INTO member_scalar_values (member_id, property_id, value_kind, text_value,"
                 " value_revision) VALUES ('" + member_id(i) + "', '" + kProperty + "', 'text', 'value " +
                 std::to_string(i) + "', 1);\n" + advance(2);
        });
  }
}
BENCHMARK(BM_CommitSetCell)->Arg(0)->Arg(1)->ArgName("delete_journal")->Iterations(1)->Unit(benchmark::kSecond);

void BM_IntegrityCheck(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  Scratch scratch;
  // Made once, ahead of the loop, so the iterations check the same file and its making is not
  // timed.
  fs::path file = make_bundle(scratch.root / "bundle", "DELETE", members);
  for (auto _ : state) {
    double ours = seconds_of([&] {
      // Opened inside the timed part because the shell's time includes its own start and open.
      auto db = open_bundle(file);
      if (!sf::check_structured_folder_integrity(db)) std::abort();
    });
    double peer = shell_seconds("sqlite3 '" + file.native() + "' \"PRAGMA quick_check; PRAGMA foreign_key_check\" > /dev/null");
    // Assigned and not added up, so the counters show the last of the three iterations.
    state.counters["quorex_s"] = ours;
    state.counters["sqlite3_s"] = peer;
    state.counters["ratio"] = ours / peer;  // below 1: faster than the shell
  }
}
BENCHMARK(BM_IntegrityCheck)->Arg(1'000)->Arg(100'000)->ArgName("members")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
