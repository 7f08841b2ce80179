// A folder's presentation document committed in profile.db and in a Structured Folder bundle.

#include "folder_store/folder_presentation_commit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "folder_store/registered_folders.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
namespace intent = presentation_intent;
using workspace::FolderAuthority;
using workspace::FolderHeaderMode;
using workspace::FolderStoreCommit;

constexpr std::uint64_t kNow = 1'760'000'000'000;

// With hidden set to false the same helper asks for the header to be shown, in spite of its name.
intent::HeaderHidden hide(FolderHeaderMode mode = FolderHeaderMode::File, bool hidden = true) { return {mode, hidden}; }
// The text must be a JSON array, otherwise value() throws before a commit is tried. Broken JSON
// for saved views is therefore tested through write_scope_saved_views, which takes raw text.
intent::SavedViews views(std::string_view text) {
  return {json::from_text<std::vector<json::Value>>(text).value()};
}

// Folds the three possible results into one string so that tables can compare them: the error
// message, "committed", or "no change" for a success that holds no commit.
std::string outcome_text(const ProfileResult<std::optional<FolderStoreCommit>>& result) {
  if (!result) return result.error().message();
  return *result ? "committed" : "no change";
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike to the caller.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fixture with an open store under a temporary home and an ordinary folder that starts out
// unregistered. The commit helpers run a change against the store, profile_rows and
// stored_document show what it left in the database, store_document plants a document directly,
// and register_bundle adds a Structured Folder whose presentation lives in its own bundle instead.
class FolderPresentationCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(home.path());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
    // canonical() fails on a path that does not exist, so the folder is created first. The
    // resolved form matters because tests compare its text with the normalizedPath that a commit
    // returns.
    fs::create_directories(folder);
    folder = fs::canonical(folder);
  }

  template <class Fn>
  auto with_profile(Fn&& fn) {
    return with_profile_store(store, std::forward<Fn>(fn));
  }

  // The time is fixed at kNow for commits made through this helper, so their results do not depend
  // on the clock.
  ProfileResult<std::optional<FolderStoreCommit>> commit(std::uint64_t expected, FolderPresentationIntent change,
                                                         const fs::path& path) {
    return with_profile([&](ProfileStore& p) { return commit_folder_presentation(p, path.native(), expected, change, kNow); });
  }
  ProfileResult<std::optional<FolderStoreCommit>> commit(std::uint64_t expected, FolderPresentationIntent change) {
    return commit(expected, std::move(change), folder);
  }

  // Every row the commits touch, to prove a refused or empty commit wrote nothing.
  std::string profile_rows() {
    // Columns are joined without a separator and each row ends in a newline, so a folder at entity
    // revision 1 reads as its identifier followed directly by 1. The first test spells out the
    // whole text, so a change to these queries or their order must be repeated there.
    return with_profile([](ProfileStore& p) -> ProfileResult<std::string> {
             std::string out;
             for (const char* sql : {"SELECT folder_id || entity_revision FROM folders",
                                     "SELECT folder_id || location_state || availability FROM folder_locations",
                                     "SELECT folder_id || authority_kind FROM folder_bindings",
                                     "SELECT presentation_revision || presentation_json FROM folder_presentations",
                                     "SELECT CAST(commit_revision AS TEXT) FROM profile_state"}) {
               // The rows need a named variable: value() on a temporary result refers into that
               // temporary, and a range-for written directly over it would read the rows after
               // they are destroyed.
               auto rows = p.connection.query_rows<std::string>(sql).value();
               for (auto& [row] : rows) out += row + "\n";
             }
             return out;
           })
        .value();
  }
  std::int64_t profile_revision() {
    return with_profile([](ProfileStore& p) -> ProfileResult<std::int64_t> {
             return std::get<0>(p.connection.query_row<std::int64_t>("SELECT commit_revision FROM profile_state").value());
           })
        .value();
  }
  // The query names no folder, so it suits tests in which just one folder has a presentation row.
  std::string stored_document() {
    return with_profile([](ProfileStore& p) -> ProfileResult<std::string> {
             return std::get<0>(
                 p.connection.query_row<std::string>("SELECT presentation_json FROM folder_presentations").value());
           })
        .value();
  }
  // Goes around the commit code to plant documents that no intent here would produce. The
  // presentation_revision column is not touched, so callers put the number left by the last commit
  // into the JSON, for example 2 after two commits.
  void store_document(const std::string& json) {
    ASSERT_TRUE(with_profile([&](ProfileStore& p) -> ProfileResult<void> {
      p.connection.run("UPDATE folder_presentations SET presentation_json = ?1", json).value();
      return {};
    }));
  }

  // A bundle registered at `path`, portable or under the home folder.
  Uuid register_bundle(const fs::path& path, bool portable) {
    // One id and one generation go into both the bundle and its registration, so the binding
    // matches what the bundle says about itself. A portable bundle sits in the folder as .quorex,
    // a local one under workspaces in the home. Staging is a sibling of the final root, so
    // creating it also creates the parent that the bundle needs.
    const Uuid id = Uuid::random_v4();
    const Uuid generation = Uuid::random_v4();
    fs::create_directories(path);
    const fs::path root = portable ? path / ".quorex" : home.path() / "workspaces" / id.to_string();
    const fs::path staging = root.parent_path() / ("." + id.to_string() + ".tmp");
    fs::create_directories(staging);
    structured::StructuredFolderCreation creation;
    creation.staging_root = staging;
    creation.folder_id = id;
    creation.store_generation = generation;
    creation.created_at_unix_ms = 1;
    creation.final_root = root;
    auto created = structured::create_structured_folder_database(creation);
    // A fatal ASSERT needs a function that returns void, so this one only records the failure and
    // goes on to register the folder.
    EXPECT_TRUE(created) << created.error().message();
    testing::register_folder(store, fs::canonical(path).native(), portable ? "structured-portable" : "structured-local",
                             "Display " + path.filename().string(), id, generation);
    return id;
  }

  // The order matters: folder is initialized from home, so home must be declared before it. The
  // store comes after home and is therefore destroyed first, before the temporary directory that
  // holds its files.
  testing::HomeEnv env;
  testing::TempDir home;
  FolderStore store;
  fs::path folder = home.path() / "content" / "plain";
};

// Zero is the expected revision of a folder the profile does not know yet. The first real change
// creates its rows in several tables and the document at revision 1, yet raises the profile's
// commit revision by just one.
TEST_F(FolderPresentationCommit, FirstChangeToAnUnknownFolderRegistersItAsAConfiguredFolder) {
  const std::int64_t before = profile_revision();
  auto committed = commit(0, hide());
  // The first check separates success from an error, the second a written commit from "no change",
  // which is a success with an empty optional.
  ASSERT_TRUE(committed) << committed.error().message();
  ASSERT_TRUE(*committed);
  const FolderStoreCommit& c = **committed;
  ASSERT_TRUE(c.folder.folderId);
  EXPECT_EQ(c.folder.normalizedPath, folder.native());
  EXPECT_EQ(c.folder.presentationRevision, 1u);
  EXPECT_TRUE(c.folder.fileHeaderHidden);
  EXPECT_FALSE(c.folder.pageHeaderHidden);
  // A commit in the profile names the profile itself as its source. For a Structured Folder the
  // source is the folder's own identifier, as a later test shows.
  EXPECT_EQ(c.changeSet.source.kind, FolderAuthority::Profile);
  EXPECT_EQ(c.changeSet.source.id.to_string(), read_profile_state(store).value().profile_id.to_string());
  EXPECT_EQ(c.changeSet.revision, static_cast<std::uint64_t>(before + 1));
  EXPECT_EQ(c.changeSet.formatVersion, 1u);
  EXPECT_FALSE(c.changeSet.operationId);
  ASSERT_EQ(c.changeSet.affected.size(), 1u);
  EXPECT_EQ(c.changeSet.affected[0].folderId, *c.folder.folderId);

  const std::string id = c.folder.folderId->to_string();
  // Compares the complete text of profile_rows, so it also fixes the member order of the stored
  // JSON, its lack of spaces, and the fact that no second row appeared in these tables.
  EXPECT_EQ(profile_rows(), id + "1\n" + id + "currentavailable\n" + id + "profile-configured\n" +
                                R"(1{"documentVersion":1,"presentationRevision":1,"folderHeader":{"fileHidden":true,"pageHidden":false}})" +
                                "\n" + std::to_string(before + 1) + "\n");

  auto snapshot = with_profile([&](ProfileStore& p) { return read_folder_presentation_snapshot(p, folder.native()); });
  ASSERT_TRUE(snapshot) << snapshot.error().message();
  EXPECT_EQ(snapshot->folderId, c.folder.folderId);
  EXPECT_EQ(snapshot->presentationRevision, 1u);
  EXPECT_TRUE(snapshot->fileHeaderHidden);
}

// An unknown folder counts as revision 0, and a stale number is refused even when the change would
// do nothing: an empty view list with 2 is a conflict, with 0 it is "no change". A registered
// folder answers the other way round, as the next test shows.
TEST_F(FolderPresentationCommit, UnknownFolderChecksTheRevisionBeforeFindingNoChange) {
  const std::string before = profile_rows();
  struct Case {
    const char* name;
    std::uint64_t expected;
    FolderPresentationIntent change;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"header shown", 0, hide(FolderHeaderMode::Page, false), "no change"},
      {"header hidden, stale", 3, hide(), "Folder presentation revision conflict: expected 3, current 0"},
      {"no saved views", 0, views("[]"), "no change"},
      {"no saved views, stale", 2, views("[]"), "Folder presentation revision conflict: expected 2, current 0"},
      {"no column layout", 0, intent::ColumnLayout{" null "}, "no change"},
      {"empty column layout", 0, intent::ColumnLayout{"[]"}, "no change"},
      {"broken column layout", 0, intent::ColumnLayout{"{"},
       "invalid profile store: invalid column layout JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only as many characters as the expected outcome has are compared, because the JSON parser's
    // own wording follows the fixed part in the broken layout case.
    EXPECT_EQ(outcome_text(commit(c.expected, c.change)).substr(0, c.outcome.size()), c.outcome);
    EXPECT_EQ(profile_rows(), before);
  }
}

// For a registered folder the content is compared first: a change that alters nothing is "no
// change" even with 99 as the expected revision. Only a real change has its revision checked.
TEST_F(FolderPresentationCommit, ConfiguredFolderFindsNoChangeWhateverTheRevision) {
  // Two commits bring the document to revision 2 with views and a layout in place. value() throws
  // on an error, and the assertion then fails if nothing was written.
  ASSERT_TRUE(commit(0, views(R"([{"id":"v1"}])")).value());
  ASSERT_TRUE(commit(1, intent::ColumnLayout{R"({"width":3})"}).value());
  const std::string before = profile_rows();
  struct Case {
    const char* name;
    FolderPresentationIntent change;
  };
  // The layout with extra spaces around it shows that parsed values are compared, not the text.
  const std::vector<Case> unchanged = {
      {"same saved views", views(R"([{"id":"v1"}])")},
      {"header already shown", hide(FolderHeaderMode::File, false)},
      {"same column layout", intent::ColumnLayout{R"( {"width":3} )"}},
  };
  for (const Case& c : unchanged) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome_text(commit(99, c.change)), "no change");
    EXPECT_EQ(profile_rows(), before);
  }
  // This change is real, since the file header is still shown, so the stale 1 is now refused
  // against 2.
  EXPECT_EQ(outcome_text(commit(1, hide())), "Folder presentation revision conflict: expected 1, current 2");
  EXPECT_EQ(profile_rows(), before);

  // Each written commit raises the presentation, the folder and the profile by one.
  const std::int64_t revision = profile_revision();
  auto shown = commit(2, hide(FolderHeaderMode::Page));
  ASSERT_TRUE(shown && *shown) << outcome_text(shown);
  EXPECT_EQ((*shown)->folder.presentationRevision, 3u);
  EXPECT_EQ((*shown)->changeSet.revision, static_cast<std::uint64_t>(revision + 1));
  EXPECT_EQ(profile_revision(), revision + 1);
  // profile_rows prints the entity revision right after the identifier, so this finds the folder
  // at 3, one for each of the three commits.
  EXPECT_NE(profile_rows().find((*shown)->folder.folderId->to_string() + "3\n"), std::string::npos);
  // Views came from the first commit, the layout from the second and the page header from the
  // third. Each change replaces its own part and keeps the others.
  EXPECT_EQ(stored_document(),
            R"({"documentVersion":1,"presentationRevision":3,"folderHeader":{"fileHidden":false,"pageHidden":true},)"
            R"("folderDefaults":{"columnConfig":{"width":3}},"savedViews":[{"id":"v1"}]})");
}

// "null" and empty text both clear the layout. What happens to the surrounding folderDefaults
// depends on what else it holds, so the test plants several forms of it.
TEST_F(FolderPresentationCommit, ColumnLayoutClearsItsMemberAndRefusesADefaultsThatIsNoObject) {
  ASSERT_TRUE(commit(0, intent::ColumnLayout{R"({"width":3})"}).value());
  auto cleared = commit(1, intent::ColumnLayout{"null"});
  ASSERT_TRUE(cleared && *cleared) << outcome_text(cleared);
  // columnConfig was the only member, so folderDefaults disappears with it instead of staying as
  // an empty object.
  EXPECT_EQ(stored_document().find("folderDefaults"), std::string::npos);

  // Here folderDefaults also holds sort, which must survive when the layout is cleared.
  store_document(R"({"documentVersion":1,"presentationRevision":2,"folderHeader":{"fileHidden":false,"pageHidden":false},)"
                 R"("folderDefaults":{"columnConfig":[1],"sort":"name"}})");
  ASSERT_TRUE(commit(2, intent::ColumnLayout{""}).value());
  EXPECT_NE(stored_document().find(R"("folderDefaults":{"sort":"name"})"), std::string::npos);

  // A string cannot take a columnConfig member. The commit is refused with the right revision 3
  // given, and the existing value is not overwritten.
  store_document(R"({"documentVersion":1,"presentationRevision":3,"folderHeader":{"fileHidden":false,"pageHidden":false},)"
                 R"("folderDefaults":"wide"})");
  const std::string before = profile_rows();
  EXPECT_EQ(outcome_text(commit(3, intent::ColumnLayout{"[2]"})), "invalid profile store: folderDefaults must be an object");
  EXPECT_EQ(profile_rows(), before);
}

// Covers both places a bundle can live. The commit must go to presentation.json in the bundle and
// leave the profile's rows as they were.
TEST_F(FolderPresentationCommit, StructuredFolderHeaderIsWrittenInItsBundle) {
  for (bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "local");
    const fs::path path = home.path() / "content" / (portable ? "portable" : "local");
    const Uuid id = register_bundle(path, portable);
    const fs::path root = portable ? path / ".quorex" : home.path() / "workspaces" / id.to_string();
    // Without the file the presentation counts as revision 0, so the commit below expects 0 and
    // writes 1.
    fs::remove(root / "presentation.json");
    // Taken after the registration and anew on each pass, because registering the bundle itself
    // adds rows to the profile.
    const std::string profile_before = profile_rows();

    auto committed = commit(0, hide(FolderHeaderMode::Page), path);
    ASSERT_TRUE(committed && *committed) << outcome_text(committed);
    const FolderStoreCommit& c = **committed;
    EXPECT_EQ(c.folder.folderId, id);
    EXPECT_EQ(c.folder.displayPath, "Display " + path.filename().string());
    EXPECT_EQ(c.folder.presentationRevision, 1u);
    EXPECT_TRUE(c.folder.pageHeaderHidden);
    EXPECT_EQ(c.changeSet.source.kind, FolderAuthority::Structured);
    EXPECT_EQ(c.changeSet.source.id, id);
    EXPECT_EQ(c.changeSet.formatVersion, 1u);
    EXPECT_GE(c.changeSet.revision, 1u);
    // The match includes line breaks and two-space indentation: the bundle's file is written in a
    // readable layout, while the document in the profile is compact.
    EXPECT_NE(read_file(root / "presentation.json")
                  .find("\"presentationRevision\": 1,\n  \"folderHeader\": {\n    \"fileHidden\": false,\n"
                        "    \"pageHidden\": true\n"),
              std::string::npos);
    // The profile's commit revision is part of this text, so a bundle commit does not raise that
    // either. Its changeSet carries the revision of the bundle's own source.
    EXPECT_EQ(profile_rows(), profile_before);

    auto snapshot = with_profile([&](ProfileStore& p) { return read_folder_presentation_snapshot(p, path.native()); });
    ASSERT_TRUE(snapshot) << snapshot.error().message();
    EXPECT_EQ(snapshot->presentationRevision, 1u);
    EXPECT_TRUE(snapshot->pageHeaderHidden);
  }
}

// Starts from a bundle at revision 1 with the file header hidden and checks that each refusal
// leaves presentation.json unchanged, byte for byte.
TEST_F(FolderPresentationCommit, StructuredFolderRefusesStaleRevisionsOtherIntentsAndIsolatedFiles) {
  const fs::path path = home.path() / "content" / "ws";
  register_bundle(path, true);
  const fs::path file = path / ".quorex" / "presentation.json";
  ASSERT_TRUE(commit(0, hide(), path).value());
  const std::string written = read_file(file);

  struct Case {
    const char* name;
    std::uint64_t expected;
    FolderPresentationIntent change;
    std::string outcome;
  };
  // "already hidden" gives 7 against a current 1 and still ends as "no change", so the content is
  // compared before the revision. The other two intents are refused even with the right revision
  // and nothing to store.
  const std::vector<Case> cases = {
      {"already hidden", 7, hide(), "no change"},
      {"stale", 5, hide(FolderHeaderMode::Page), "Folder presentation revision conflict: expected 5, current 1"},
      {"saved views", 1, views("[]"),
       "invalid profile store: ordinary-directory presentation intents do not apply to Structured Folders"},
      {"column layout", 1, intent::ColumnLayout{"null"},
       "invalid profile store: ordinary-directory presentation intents do not apply to Structured Folders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome_text(commit(c.expected, c.change, path)), c.outcome);
    EXPECT_EQ(read_file(file), written);
  }

  // The temporary stream truncates the file and closes it at the end of the statement, so the
  // damaged text is on disk before the commit reads it.
  std::ofstream(file) << "{ damaged";
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
  // parser's own words follow. A damaged document is not taken for a missing one at revision 0,
  // which would let this commit replace it.
  EXPECT_EQ(outcome_text(commit(0, hide(), path))
                .rfind("invalid profile store: cannot overwrite isolated presentation without an explicit repair "
                       "intent: Structured Folder presentation is invalid: ",
                       0),
            0u);
  EXPECT_EQ(read_file(file), "{ damaged");
}

TEST_F(FolderPresentationCommit, OrdinaryCommitIsTriedTwiceOnARevisionConflict) {
  const auto conflict = [](std::uint64_t expected) -> ProfileResult<std::optional<FolderStoreCommit>> {
    return tl::unexpected(ProfileStoreError{ProfileStoreError::PresentationRevisionConflict{expected, expected + 1}});
  };
  struct Case {
    const char* name;
    std::vector<bool> conflicts;  // per attempt
    std::string outcome;
    std::vector<std::uint64_t> expected_revisions;
  };
  // Two conflicts trace as follows: the snapshot gives 10, the commit conflicts, a new snapshot
  // gives 11, that conflicts too, and the caller gets a separate message instead of the second
  // conflict. A retry with the old snapshot would record 10 twice.
  const std::vector<Case> cases = {
      {"first attempt", {false}, "ok", {10}},
      {"second attempt", {true, false}, "ok", {10, 11}},
      {"two conflicts", {true, true}, "invalid profile store: ordinary presentation commit conflicted repeatedly", {10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t revision = 10;
    std::vector<std::uint64_t> seen;
    auto done = commit_with_one_retry(
        [&]() -> ProfileResult<workspace::FolderStoreSnapshot> {
          workspace::FolderStoreSnapshot snapshot;
          // Each read returns a higher revision, as if another writer had committed in between.
          snapshot.presentationRevision = revision++;
          return snapshot;
        },
        [&](std::uint64_t expected) -> ProfileResult<std::optional<FolderStoreCommit>> {
          // seen.size() is the number of attempts so far, read before this one is added. The
          // conflicts list therefore needs an entry for each attempt a case leads to.
          bool conflicted = c.conflicts[seen.size()];
          seen.push_back(expected);
          if (conflicted) return conflict(expected);
          return std::nullopt;
        });
    EXPECT_EQ(done ? "ok" : done.error().message(), c.outcome);
    EXPECT_EQ(seen, c.expected_revisions);
  }

  // An error that is not a revision conflict is passed on at once, so the commit function runs a
  // single time.
  int attempts = 0;
  auto other = commit_with_one_retry([] { return ProfileResult<workspace::FolderStoreSnapshot>{}; },
                                     [&](std::uint64_t) -> ProfileResult<std::optional<FolderStoreCommit>> {
                                       ++attempts;
                                       return tl::unexpected(ProfileStoreError::invalid("disk full"));
                                     });
  EXPECT_EQ(other.error().message(), "invalid profile store: disk full");
  EXPECT_EQ(attempts, 1);
}

// These writers take no expected revision for views and layout but find the current one
// themselves. The header is committed as 1, the views as 2 and the layout as 3.
TEST_F(FolderPresentationCommit, ScopeWritersCommitAgainstTheCurrentRevision) {
  ASSERT_TRUE(set_folder_header_hidden(store, folder.native(), 0, FolderHeaderMode::File, true, kNow).value());
  auto written = write_scope_saved_views(store, folder.native(), R"( [{"id":"v"}] )", kNow);
  ASSERT_TRUE(written) << written.error().message();
  ASSERT_TRUE(write_scope_column_layout(store, folder.native(), R"({"c":1})", kNow));
  EXPECT_EQ(inspect_folder_presentation(store, folder.native()).value().presentationRevision, 3u);
  EXPECT_NE(stored_document().find(R"("savedViews":[{"id":"v"}])"), std::string::npos);
  // Text of blanks alone clears the saved views, and the member is dropped from the document. This
  // is the fourth commit.
  ASSERT_TRUE(write_scope_saved_views(store, folder.native(), "  ", kNow));
  EXPECT_EQ(stored_document().find("savedViews"), std::string::npos);

  EXPECT_EQ(write_scope_saved_views(store, folder.native(), "{", kNow).error().message().rfind(
                "invalid profile store: invalid saved views JSON: ", 0),
            0u);
  // Current is 4 because the broken JSON just before was refused without raising the revision.
  EXPECT_EQ(set_folder_header_hidden(store, folder.native(), 0, FolderHeaderMode::Page, true, kNow).error().message(),
            "Folder presentation revision conflict: expected 0, current 4");
}

}  // namespace
}  // namespace quorex::folder_store
