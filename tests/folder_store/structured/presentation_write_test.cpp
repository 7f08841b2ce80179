/*
 * Tests how presentation.json and the bundle's database are kept in step through writes, crashes
 * and edits by hand. A write stages the new bytes beside the file, journals the operation, renames
 * the stage over the file and then finalizes the coordination row. The tests run this as a whole,
 * or lay out a half-finished state and let the resume step end it. Resuming has to come before
 * reconciling, which refuses to work while an operation is pending. The checks compare the file's
 * bytes, the coordination row, the leftover stages and the commit revision.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "folder_store/structured/bundle_fixture.h"
#include "folder_store/structured/presentation_write.h"

namespace quorex::folder_store::structured {
namespace {

using testing::BundleTest;
using testing::error_text;
using testing::stored_commit_revision;

// A fixed time keeps the tests off the clock. It lies far below the limit of a signed 64-bit
// integer, which the timestamp test goes past on purpose.
constexpr std::uint64_t kNow = 1'800'000'000'000;

// A file that can't be opened gives an empty string, so a missing file shows up as a failed
// comparison.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Overwrites the file directly, with no stage, rename or journal entry, which is how the tests act
// out a hand edit.
void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The revision stays at its default of 0. The writer numbers the document itself, from the
// revision it expects to find.
StructuredPresentationDocument named(std::string name) {
  StructuredPresentationDocument document;
  document.folderDisplay.name = std::move(name);
  return document;
}

class PresentationWriteTest : public BundleTest {
 protected:
  StructuredFolderDatabase bundle;
  // Computed while the fixture is constructed, before SetUp runs, so it relies on root being ready
  // once the base class is built.
  std::filesystem::path file = root / "presentation.json";

  void SetUp() override {
    BundleTest::SetUp();
    bundle.root = root;
    bundle.connection = open_bundle();
  }

  // Reads without a WHERE clause, as the table is taken to hold a single row. Tests pick members
  // by index, so the order of hash, revision and pending operation must stay.
  std::tuple<std::optional<std::string>, std::int64_t, std::optional<std::string>> coordination() {
    return bundle.connection
        .query_row<std::optional<std::string>, std::int64_t, std::optional<std::string>>(
            "SELECT observed_hash, presentation_revision, pending_operation_id FROM presentation_coordination")
        .value();
  }

  // Looks for the marker inside the name and not for one exact name, so a stage left by any
  // operation is found.
  std::vector<std::string> staged_files() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      if (entry.path().filename().string().find(".quorex-write-") != std::string::npos) {
        out.push_back(entry.path().filename().string());
      }
    }
    return out;
  }

  // Leaves a write of `document` journalled as the staging step does; `published` also moves
  // the staged file over presentation.json, as a crash before the finalization would.
  PresentationWriteCheckpoint leave_pending(StructuredPresentationDocument document, bool published) {
    auto current = read_structured_presentation(root).value();
    std::optional<std::string> base_hash;
    std::uint64_t base = 0;
    // With no valid file the expected hash stays empty and the base is 0, so the pending write
    // aims at revision 1.
    if (auto* valid = std::get_if<PresentationValid>(&current)) {
      base_hash = valid->observed_hash;
      base = valid->document.presentationRevision;
    }
    // Must happen before encoding: the revision is part of the bytes, and the target hash is taken
    // over them.
    document.presentationRevision = base + 1;
    const std::string bytes = encode_structured_presentation(document).value();
    PresentationWriteCheckpoint k{Uuid::random_v4(), base_hash, observed_hash(bytes), base + 1, {}};
    // The name is derived from the operation id, so it can be filled in only once the id exists.
    k.staged_file_name = staged_file_name_for("presentation.json", k.operation_id);
    write_text(root / k.staged_file_name, bytes);
    const std::string id = k.operation_id.to_string();
    auto& db = bundle.connection;
    // The second parameter is used twice, so both time columns get the same value.
    EXPECT_TRUE(db.run("INSERT INTO workspace_operations VALUES (?1, 'presentation-write', 'prepared',"
                       " '{\"kind\":\"folder-header\"}', NULL, NULL, ?2, ?2)",
                       id, kNow));
    // Shares its id with the operation row. The expected hash tells a resume which file the write
    // started from, the target hash which file it should end with.
    EXPECT_TRUE(db.run("INSERT INTO presentation_write_checkpoints VALUES (?1, ?2, ?3, ?4, ?5, NULL)", id,
                       k.expected_hash, k.target_hash, k.target_presentation_revision, k.staged_file_name));
    // This pointer is what makes the write count as pending.
    EXPECT_TRUE(db.run("UPDATE presentation_coordination SET pending_operation_id = ?1", id));
    // The rename uses up the stage: presentation.json now has the target hash, although the
    // database still calls the write pending.
    if (published) std::filesystem::rename(root / k.staged_file_name, file);
    return k;
  }
};

TEST_F(PresentationWriteTest, WritePublishesNextRevisionAndAdvancesCommitRevision) {
  // The expected revision is 0 because there is no file yet; the published document then gets 0 +
  // 1 = 1.
  auto first = write_structured_presentation(bundle, 0, named("One"), kNow);
  ASSERT_TRUE(first) << error_text(first.error());
  EXPECT_TRUE(first->written);
  EXPECT_EQ(first->format_version, 1u);
  EXPECT_EQ(first->presentation_revision, 1u);
  EXPECT_EQ(first->commit_revision, 1u);
  EXPECT_EQ(first->folder_id.to_string(), testing::kBundleFolderId);

  const std::string bytes = read_text(file);
  EXPECT_NE(bytes.find("\"presentationRevision\": 1,"), std::string::npos);
  auto [hash, revision, pending] = coordination();
  // The stored hash is that of the bytes on disk, so a later reconcile can tell an edit by
  // comparing hashes.
  EXPECT_EQ(hash, observed_hash(bytes));
  EXPECT_EQ(revision, 1);
  EXPECT_FALSE(pending);
  EXPECT_TRUE(staged_files().empty());
  auto op = bundle.connection.query_row<std::string, std::string>(
      "SELECT phase, terminal_state FROM workspace_operations").value();
  EXPECT_EQ(op, std::make_tuple(std::string("completed"), std::string("completed")));

  // The same document again writes nothing.
  auto again = write_structured_presentation(bundle, 1, named("One"), kNow);
  ASSERT_TRUE(again) << error_text(again.error());
  EXPECT_FALSE(again->written);
  EXPECT_EQ(again->commit_revision, 1u);
  EXPECT_EQ(stored_commit_revision(bundle.connection), 1);

  // A stale expected revision is refused before anything is staged.
  auto stale = write_structured_presentation(bundle, 0, named("Two"), kNow);
  ASSERT_FALSE(stale);
  EXPECT_EQ(error_text(stale.error()), "invalid profile store: Structured Folder conflict: presentation revision changed from 0 to 1");
  EXPECT_EQ(read_text(file), bytes);
  EXPECT_TRUE(staged_files().empty());
}

TEST_F(PresentationWriteTest, DefaultDocumentOnNewBundleWritesNoFile) {
  // A missing file already means the defaults, so there is no difference to publish and the
  // revision stays at 0.
  auto outcome = write_structured_presentation(bundle, 0, StructuredPresentationDocument{}, kNow);
  ASSERT_TRUE(outcome) << error_text(outcome.error());
  EXPECT_FALSE(outcome->written);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(std::get<1>(coordination()), 0);
}

TEST_F(PresentationWriteTest, IsolatedFileAndBadTimeWriteNothing) {
  write_text(file, R"({"documentVersion":2,"presentationRevision":0})");
  // Taken with the unsupported file already in place, so that one comparison at the end covers
  // both refused writes.
  const std::string before = testing::bundle_contents(bundle.connection);
  auto refused = write_structured_presentation(bundle, 0, named("X"), kNow);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()),
            "invalid profile store: cannot overwrite isolated presentation without an explicit repair intent: "
            "Structured Folder presentation version 2 is not supported");
  // 2^63 is one more than the largest signed 64-bit integer SQLite can store. The unsupported file
  // is still there, so getting the time error shows that the time is checked before the file.
  auto late = write_structured_presentation(bundle, 0, named("X"), std::uint64_t{1} << 63);
  ASSERT_FALSE(late);
  EXPECT_EQ(error_text(late.error()), "invalid profile store: Structured Folder timestamp exceeds SQLite range");
  EXPECT_EQ(testing::bundle_contents(bundle.connection), before);
  EXPECT_TRUE(staged_files().empty());
}

TEST_F(PresentationWriteTest, StagedFileKeepsPermissionBits) {
  ASSERT_TRUE(write_structured_presentation(bundle, 0, named("One"), kNow));
  // Owner read and write plus group read, 0640, differs from the 0644 that a new file gets under a
  // common umask. As each write replaces the file by a new one, the bits survive only if they are
  // carried over to the stage.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  ASSERT_TRUE(write_structured_presentation(bundle, 1, named("Two"), kNow));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
}

// Stopped after the journal commit or after the rename, the next resume ends the write as an
// uninterrupted one would have.
TEST_F(PresentationWriteTest, InterruptedWriteEndsAsIfUninterrupted) {
  // Both rounds use the same bundle. The first goes from revision 0 to 1 and the second from 1 to
  // 2, which is why the expected values are relative to those read at the start of each round.
  for (bool published : {false, true}) {
    SCOPED_TRACE(published ? "published" : "prepared");
    const std::int64_t commit = stored_commit_revision(bundle.connection);
    const std::uint64_t base = std::get<1>(coordination());
    auto k = leave_pending(named(published ? "after rename" : "after journal"), published);
    // For "prepared" the stage still has to be moved into place; for "published" the file already
    // has the target hash and only the database is behind.
    ASSERT_TRUE(resume_pending_presentation_write(bundle, kNow));
    EXPECT_EQ(observed_hash(read_text(file)), k.target_hash);
    auto [hash, revision, pending] = coordination();
    EXPECT_EQ(hash, k.target_hash);
    EXPECT_EQ(static_cast<std::uint64_t>(revision), base + 1);
    EXPECT_FALSE(pending);
    EXPECT_EQ(stored_commit_revision(bundle.connection), commit + 1);
    EXPECT_TRUE(staged_files().empty());
    // Nothing more to do.
    ASSERT_TRUE(resume_pending_presentation_write(bundle, kNow));
    // The finalized hash equals that of the file, so the write's own result isn't mistaken for an
    // edit from outside and the commit revision rises just once.
    ASSERT_TRUE(reconcile_external_presentation(bundle, kNow));
    EXPECT_EQ(stored_commit_revision(bundle.connection), commit + 1);
  }
}

TEST_F(PresentationWriteTest, MissingStageIsReported) {
  auto k = leave_pending(named("x"), false);
  // With the stage gone and nothing published, the new bytes exist nowhere, so the resume can't
  // finish and names the file it lacks.
  std::filesystem::remove(root / k.staged_file_name);
  auto resumed = resume_pending_presentation_write(bundle, kNow);
  ASSERT_FALSE(resumed);
  EXPECT_EQ(error_text(resumed.error()),
            "invalid profile store: pending presentation stage " + k.staged_file_name + " is missing");
}

TEST_F(PresentationWriteTest, HandEditWhileIdleIsAdoptedOnce) {
  ASSERT_TRUE(write_structured_presentation(bundle, 0, named("One"), kNow));
  // The edit jumps from revision 1 to 9. The number is adopted as it stands, not counted up, and
  // the adoption raises the commit revision from 1 to 2.
  const std::string edited = "{\"documentVersion\": 1, \"presentationRevision\": 9}";
  write_text(file, edited);
  ASSERT_TRUE(reconcile_external_presentation(bundle, kNow));
  EXPECT_EQ(coordination(), std::make_tuple(std::optional(observed_hash(edited)), std::int64_t{9},
                                            std::optional<std::string>{}));
  EXPECT_EQ(stored_commit_revision(bundle.connection), 2);
  ASSERT_TRUE(reconcile_external_presentation(bundle, kNow));
  EXPECT_EQ(stored_commit_revision(bundle.connection), 2);

  // Deleting the file counts as an edit too: the row goes back to no hash and revision 0.
  std::filesystem::remove(file);
  ASSERT_TRUE(reconcile_external_presentation(bundle, kNow));
  EXPECT_EQ(coordination(), std::make_tuple(std::optional<std::string>{}, std::int64_t{0}, std::optional<std::string>{}));
}

// A hand edit in the crash window abandons the unfinished write, so the edit is adopted and
// later writes go on; an isolated file keeps blocking.
TEST_F(PresentationWriteTest, HandEditWhilePendingIsAbandonedThenAdopted) {
  auto k = leave_pending(named("lost"), false);
  // No file existed when the write was journalled, so this one matches neither the expected nor
  // the target hash.
  write_text(file, "{\"documentVersion\": 1, \"presentationRevision\": 4}");
  const std::int64_t commit = stored_commit_revision(bundle.connection);

  auto refused = reconcile_external_presentation(bundle, kNow);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()),
            "invalid profile store: Structured Folder conflict: cannot reconcile presentation while a write is pending");

  // Succeeds although the write is given up. The commit revision doesn't move, since abandoning
  // publishes nothing.
  ASSERT_TRUE(resume_pending_presentation_write(bundle, kNow));
  auto op = bundle.connection.query_row<std::string, std::string>(
      "SELECT phase, terminal_state FROM workspace_operations WHERE operation_id = ?1", k.operation_id.to_string()).value();
  EXPECT_EQ(op, std::make_tuple(std::string("abandoned"), std::string("abandoned")));
  EXPECT_FALSE(std::get<2>(coordination()));
  EXPECT_TRUE(staged_files().empty());
  EXPECT_EQ(stored_commit_revision(bundle.connection), commit);
  ASSERT_TRUE(check_structured_folder_integrity(bundle.connection));

  // The edit hasn't been reconciled at this point, so the write adopts it first and then publishes
  // 4 + 1 = 5.
  auto written = write_structured_presentation(bundle, 4, named("next"), kNow);
  ASSERT_TRUE(written) << error_text(written.error());
  EXPECT_EQ(written->presentation_revision, 5u);
  EXPECT_EQ(written->commit_revision, static_cast<std::uint64_t>(commit) + 2);  // adoption, then the write
}

TEST_F(PresentationWriteTest, IsolatedFileWhilePendingStillBlocks) {
  auto k = leave_pending(named("kept"), false);
  // Matches neither hash, as in the test before, but can't be parsed, so there is no valid
  // document to adopt. The resume then refuses and keeps the pending pointer and the stage instead
  // of abandoning them.
  write_text(file, "not json");
  auto resumed = resume_pending_presentation_write(bundle, kNow);
  ASSERT_FALSE(resumed);
  EXPECT_EQ(error_text(resumed.error()), "invalid profile store: Structured Folder conflict: cannot resume presentation write " +
                                              k.operation_id.to_string() + " because presentation.json changed externally");
  EXPECT_EQ(std::get<2>(coordination()), k.operation_id.to_string());
  EXPECT_TRUE(std::filesystem::exists(root / k.staged_file_name));
}

}  // namespace
}  // namespace quorex::folder_store::structured
