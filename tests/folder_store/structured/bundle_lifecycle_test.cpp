/*
 * Follows a bundle through creation, opening, note writes and recovery after an interrupted write.
 * A note lives both as a file under notes and as rows in metadata.db, so the tests look at the two
 * sides together: file contents, observation row, operation row and commit revision. MemberNotes
 * adds one member on top of the DomainCommit fixture and sends its writes through commit.
 * BundleTest starts from a finished bundle, while BundleCreation starts with nothing but an empty
 * staging directory, which a successful creation turns into the final root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/member_notes.h"
#include "folder_store/structured/presentation_write.h"
#include "folder_store/structured/domain_fixture.h"

namespace quorex::folder_store::structured {
namespace {

using namespace quorex::testing;
namespace fs = std::filesystem;

// A missing file reads as an empty string, just like an empty one, so tests that care about
// absence ask fs::exists. Binary mode keeps line ends as they are.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the whole file; the stream closes on return, so the next call sees the new bytes.
void write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// --- member notes

class MemberNotes : public DomainCommit {
 protected:
  // The base SetUp has to run first, since the commit needs what it prepares. The member must
  // exist before the tests write its note: a note for an unknown member is refused.
  void SetUp() override {
    DomainCommit::SetUp();
    must_commit(ensure("a.txt", kM));
  }
  fs::path note() const { return root / "notes" / (kM.to_string() + ".md"); }
  // nullopt asks for the note to be deleted; an empty string has the same effect.
  StructuredResult<StructuredChangeSet> write(std::optional<std::string> content) {
    return commit(mutation::WriteMemberNote{kM, std::move(content)});
  }
  // Lists hidden names too, so a stage file left behind would show up. The iterator promises no
  // order, which doesn't matter while the tests expect at most one name.
  std::vector<std::string> notes_folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "notes")) names.push_back(e.path().filename().string());
    return names;
  }
  // Has no WHERE clause, so it counts on a single observed member. In the tuple, index 2 is the
  // content revision and index 3 the pending operation id.
  std::tuple<std::string, std::optional<std::string>, std::int64_t, std::optional<std::string>> observation() {
    return db.query_row<std::string, std::optional<std::string>, std::int64_t, std::optional<std::string>>(
                 "SELECT presence, observed_hash, content_revision, pending_operation_id FROM member_note_observations")
        .value();
  }
};

TEST_F(MemberNotes, WriteAndDeleteCountRevisionsAndCommitOnce) {
  // SetUp has already committed the member, so the revision is measured from here and not from 0.
  const std::int64_t before = stored_commit_revision(db);
  auto written = write("# Hello\n");
  ASSERT_TRUE(written) << error_text(written.error());
  EXPECT_EQ(read_text(note()), "# Hello\n");
  // The exact list shows that the stage file is gone and only the published note is left.
  EXPECT_EQ(notes_folder(), std::vector<std::string>{kM.to_string() + ".md"});
  EXPECT_EQ(written->member_id, kM);
  ASSERT_TRUE(written->operation_id);
  // Preparing and finalizing a note are two transactions, yet the commit revision rises by just
  // one.
  EXPECT_EQ(stored_commit_revision(db), before + 1);
  EXPECT_EQ(observation(), std::make_tuple(std::string("present"), std::optional(observed_hash("# Hello\n")),
                                           std::int64_t{1}, std::optional<std::string>{}));
  auto [payload, state] = db.query_row<std::string, std::string>(
                              "SELECT payload_json, terminal_state FROM workspace_operations WHERE operation_id = ?1",
                              written->operation_id->to_string())
                              .value();
  EXPECT_EQ(state, "completed");
  // Compared as whole text: the key order, the lack of spaces and the stage name all count. The
  // stage name is a dot, the member id, ".quorex-write-", the operation id and ".tmp";
  // leave_prepared below builds the same form.
  EXPECT_EQ(payload, "{\"delete\":false,\"memberId\":\"" + kM.to_string() + "\",\"stagedFileName\":\"." +
                         kM.to_string() + ".quorex-write-" + written->operation_id->to_string() +
                         ".tmp\",\"targetHash\":\"" + observed_hash("# Hello\n") + "\"}");

  // Empty content removes the file. The row stays, with presence "missing" and no hash, and its
  // revision goes from 1 to 2.
  ASSERT_TRUE(write(""));
  EXPECT_FALSE(fs::exists(note()));
  EXPECT_EQ(observation(), std::make_tuple(std::string("missing"), std::optional<std::string>{}, std::int64_t{2},
                                           std::optional<std::string>{}));
  ASSERT_TRUE(write(std::nullopt));  // already gone: still counts
  EXPECT_EQ(std::get<2>(observation()), 3);
  EXPECT_EQ(read_member_note_revision(db, kM).value(), 3u);
}

TEST_F(MemberNotes, RefusedWritesLeaveNothing) {
  auto unknown = commit(mutation::WriteMemberNote{kP1, std::string("x")});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(error_text(unknown.error()), "invalid profile store: member does not exist");
  // The refusal must come before anything is staged, so not even a hidden file may appear.
  EXPECT_TRUE(notes_folder().empty());

  // The plain remove works because the folder is still empty. The link's target is a real
  // directory inside the bundle, so it is the link itself that gets refused.
  fs::remove(root / "notes");
  fs::create_directory(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / "notes");
  auto linked = write("x");
  ASSERT_FALSE(linked);
  EXPECT_EQ(error_text(linked.error()),
            "invalid profile store: Structured Folder notes path must be a directory inside its bundle");
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

// A note published but not finalized (a crash between the two transactions) is left alone by an
// open (another connection may be the writer still under way) and finalized when the runtime's
// connection settles, so its revision counts; a write that never landed is abandoned.
TEST_F(MemberNotes, UnfinishedWritesAreLeftByAnOpenAndSettledByTheRuntime) {
  ASSERT_TRUE(write("old"));
  // Rebuilds what a writer leaves when it stops after its first transaction: the stage file, an
  // operation row with no terminal state, and an observation whose pending id names that
  // operation. Returns the stage file's name so the caller can publish it or look for it later.
  auto leave_prepared = [&](const Uuid& op, const std::string& content) -> std::string {
    const std::string staged = "." + kM.to_string() + ".quorex-write-" + op.to_string() + ".tmp";
    write_text(root / "notes" / staged, content);
    // Gives no column list, so the values must follow the table's column order exactly.
    EXPECT_TRUE(db.run("INSERT INTO workspace_operations VALUES (?1, 'member-note-write', 'staged', ?2, NULL, NULL, 1, 1)",
                       op.to_string(),
                       "{\"delete\":false,\"memberId\":\"" + kM.to_string() + "\",\"stagedFileName\":\"" + staged +
                           "\",\"targetHash\":\"" + observed_hash(content) + "\"}"));
    EXPECT_TRUE(db.run("UPDATE member_note_observations SET pending_operation_id = ?1", op.to_string()));
    return staged;
  };
  const Uuid published = kO1;
  const std::string staged = leave_prepared(published, "new");
  // The rename is the publishing step. From here the new note is on disk while the database still
  // calls the operation pending.
  fs::rename(root / "notes" / staged, note());
  db.close();
  auto opened = open_structured_folder_database(root);
  ASSERT_TRUE(opened) << error_text(opened.error());
  // The opened connection takes the place of the closed one, so observation() and the writes below
  // run on it.
  db = std::move(opened->bundle.connection);
  EXPECT_EQ(std::get<3>(observation()), std::optional(published.to_string()));
  // The note on disk is the content that targetHash was computed from, so the write is finished
  // and not dropped: "old" was revision 1 and "new" becomes 2.
  ASSERT_TRUE(settle_unfinished_note_writes(db, root, 5));
  EXPECT_EQ(observation(), std::make_tuple(std::string("present"), std::optional(observed_hash("new")), std::int64_t{2},
                                           std::optional<std::string>{}));

  // Prepared only: the write meeting its pending id abandons it and removes its stage.
  const std::string lost = leave_prepared(kO2, "never published");
  ASSERT_TRUE(write("newest"));
  EXPECT_FALSE(fs::exists(root / "notes" / lost));
  EXPECT_EQ(std::get<0>(db.query_row<std::string>("SELECT terminal_state FROM workspace_operations WHERE operation_id = ?1",
                                                  kO2.to_string()).value()),
            "abandoned");
  // Revision 3 and not 4: "newest" counts, the abandoned write doesn't.
  EXPECT_EQ(std::get<2>(observation()), 3);
  EXPECT_EQ(read_text(note()), "newest");
}

// --- opening

TEST_F(BundleTest, OpenFinishesACrashedWriteAndAdoptsAHandEdit) {
  {
    // The inner scope closes this connection before the file is edited and the bundle opened
    // again.
    StructuredFolderDatabase bundle{root, open_bundle()};
    ASSERT_TRUE(write_structured_presentation(bundle, 0, StructuredPresentationDocument{.presentationRevision = 0,
                                                                                        .folderHeader = {true, false, {}}},
                                              kTime));
  }
  // Goes around the store, as an editor would, so the database still describes the earlier
  // document.
  write_text(root / "presentation.json", "{\"documentVersion\":1,\"presentationRevision\":3}");
  auto opened = open_structured_folder_database(root);
  ASSERT_TRUE(opened) << error_text(opened.error());
  // The presentation write made commit 1, and taking in the edited file makes commit 2.
  EXPECT_EQ(opened->integrity.commit_revision, 2);
  // Nothing has changed since, so a second open must not commit again.
  opened = open_structured_folder_database(root);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->integrity.commit_revision, 2);
}

TEST_F(BundleTest, OpenRefusesWhatIsNoBundle) {
  // The root directory stays, so this is about the missing database and not a missing root.
  fs::remove(database);
  auto missing = open_structured_folder_database(root);
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_kind(missing.error()), "NotFound");
}

// --- creation

class BundleCreation : public ::testing::Test {
 protected:
  HomeEnv env;
  fs::path staging = env.root() / ".stage";
  // Not created by SetUp: creation has to make it, and refuses when something is already there.
  fs::path final_root = env.root() / "bundle";
  void SetUp() override { fs::create_directories(staging); }
  // A valid request without a name; each test changes just the field it is about.
  StructuredFolderCreation request() {
    return {.saved_views = {},
            .display_name = std::nullopt,
            .staging_root = staging,
            .folder_id = parse_uuid(kBundleFolderId).value(),
            .store_generation = parse_uuid(kBundleGeneration).value(),
            .created_at_unix_ms = 1'700'000'000'000,
            .header = std::nullopt,
            .final_root = final_root};
  }
};

TEST_F(BundleCreation, WithNameWritesTheFirstDocument) {
  auto c = request();
  c.display_name = " Trips ";
  c.saved_views = {json::Value{{"id", "v1"}, {"name", "All"}}};
  auto revision = create_structured_folder_database(c);
  ASSERT_TRUE(revision) << revision.error().message();
  // The result is the first document's presentation revision: 1 when a name is given, 0 when no
  // document is written.
  EXPECT_EQ(*revision, 1u);
  EXPECT_FALSE(fs::exists(staging));
  auto loaded = load_structured_presentation_state(final_root).value();
  EXPECT_EQ(loaded.state, StructuredPresentationState::Valid);
  // The name is kept with its spaces, although a name made only of spaces counts as none, as the
  // next test shows.
  EXPECT_EQ(loaded.document.folderDisplay.name, " Trips ");
  ASSERT_EQ(loaded.document.savedViews.size(), 1u);
  auto opened = open_structured_folder_database(final_root);
  ASSERT_TRUE(opened) << error_text(opened.error());
  // The commit revision already includes the first document, so opening finds nothing to adopt.
  EXPECT_EQ(opened->integrity.commit_revision, 1);
}

TEST_F(BundleCreation, WithoutNameWritesNoDocument) {
  auto c = request();
  c.display_name = "   ";
  auto revision = create_structured_folder_database(c);
  ASSERT_TRUE(revision) << revision.error().message();
  EXPECT_EQ(*revision, 0u);
  EXPECT_FALSE(fs::exists(final_root / "presentation.json"));
  EXPECT_EQ(open_structured_folder_database(final_root)->integrity.commit_revision, 0);
}

TEST_F(BundleCreation, RefusalsLeaveNoDatabaseBehind) {
  auto c = request();
  c.created_at_unix_ms = -1;
  auto negative = create_structured_folder_database(c);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().message(), "invalid profile store: Structured Folder creation time exceeds SQLite range");
  // Staging must be as empty as before, so the caller can try again with the same directory.
  EXPECT_TRUE(fs::is_empty(staging));

  c = request();
  c.store_generation = Uuid{};
  EXPECT_FALSE(create_structured_folder_database(c));
  EXPECT_TRUE(fs::is_empty(staging));

  // A file already in staging is neither overwritten nor deleted by the refusal.
  write_text(staging / "metadata.db", "mine");
  auto occupied = create_structured_folder_database(request());
  ASSERT_FALSE(occupied);
  EXPECT_TRUE(occupied.error().is<ProfileStoreError::AlreadyExists>());
  EXPECT_EQ(read_text(staging / "metadata.db"), "mine");

  // An empty directory at the final root is not replaced.
  fs::remove(staging / "metadata.db");
  // On POSIX a plain rename of a directory succeeds over an empty one, so this case needs its own
  // refusal.
  fs::create_directory(final_root);
  auto taken = create_structured_folder_database(request());
  ASSERT_FALSE(taken);
  // Here the finished database stays in staging: it was removed above, so this call made it before
  // the final root was refused.
  EXPECT_TRUE(fs::exists(staging / "metadata.db"));
}

}  // namespace
}  // namespace quorex::folder_store::structured
