/*
 * Exercises setting and clearing one cell, from the checks made before anything is stored to the
 * result that is reported back. A write validates the value and the property, registers the file
 * as a member if needed, stores the cell with its relation rows and reads the cell again for the
 * result. Many tests therefore pair a refusal with a member count, to show that a rejected write
 * left no trace. The fixture's files exist on disk but start out unregistered. The final test
 * stands apart and checks the counter behind mutation versions across two threads.
 */
#include "folder_store/workspace_data/value_writes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "folder_store/workspace_data/member_registration.h"
#include "folder_store/workspace_data/property_values.h"
#include "folder_store/workspace_data/value_reads.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
using testing::shown;
using testing::value_of;

const Uuid kNotes = parse_uuid("e5000000-0000-4000-8000-000000000001").value();
const Uuid kDue = parse_uuid("e5000000-0000-4000-8000-000000000002").value();
const Uuid kStage = parse_uuid("e5000000-0000-4000-8000-000000000003").value();
const Uuid kTotal = parse_uuid("e5000000-0000-4000-8000-000000000004").value();
const Uuid kCount = parse_uuid("e5000000-0000-4000-8000-000000000005").value();
const Uuid kOpen = parse_uuid("e5000000-0000-4000-8000-0000000000a1").value();
// No test registers a member under this id, and a relation to it is still accepted.
const Uuid kTarget = parse_uuid("e5000000-0000-4000-8000-0000000000b1").value();
const Uuid kFolder = parse_uuid("e5000000-0000-4000-8000-0000000000f0").value();

class ValueWrites : public testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    if (HasFatalFailure()) return;
    using structured::mutation::CreateProperty;
    commit(CreateProperty{kNotes, "notes", "Notes", PropertyType::Text, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kDue, "due", "Due", PropertyType::Date, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kStage, "stage", "Stage", PropertyType::Select, std::nullopt, std::nullopt,
                          {{kOpen, "open", std::nullopt}}});
    commit(CreateProperty{kTotal, "total", "Total", PropertyType::Formula, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kCount, "count", "Count", PropertyType::Rollup, std::nullopt, std::nullopt, {}});
    commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
    commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Calendar});
    // Created on disk only. The first successful set makes each one a member, which is why a test
    // that only sees refusals can expect zero members.
    file("a.txt");
    file("b.txt");
  }
  std::string path(const std::string& relative) { return (content / relative).native(); }
  Result<WorkspaceMutationResult> set(const std::string& file, const std::string& property, std::string_view json) {
    return set_file_property_value(store, db, descriptor, path(file), file, property, value_of(json));
  }
  // A failed read returns its error text, so it appears in the comparison instead of stopping the
  // test.
  std::string read(const std::string& file, const std::string& property) {
    auto value = read_file_property_value(db, descriptor, path(file), property);
    return value ? shown(*value) : value.error();
  }
  std::int64_t member_count() {
    return std::get<0>(db.query_row<std::int64_t>("SELECT COUNT(*) FROM members").value());
  }
  // Ordered by rowid, so that newly inserted values are listed in the order in which they were
  // written.
  std::vector<std::string> stored_kinds() {
    auto rows = db.query_rows<std::string>("SELECT value_kind FROM member_scalar_values ORDER BY rowid").value();
    std::vector<std::string> kinds;
    for (auto& [kind] : rows) kinds.push_back(kind);
    return kinds;
  }
  // Fields are in the order in which a read prints them, so the same text serves as input and as
  // the expected output.
  std::string target_json() {
    return R"({"workspacePath":")" + content.native() + R"(","targetWorkspaceId":")" + kFolder.to_string() +
           R"(","fileId":")" + kTarget.to_string() + R"(","filePath":")" + path("b.txt") +
           R"(","filename":"b.txt"})";
  }
};

// The value decides the stored kind: 4.0 has no fraction and becomes an integer, 4.5 becomes a
// real. Both read back as doubles, so the difference is visible only in the table.
TEST_F(ValueWrites, WholeNumbersAreStoredAsIntegersAndOthersAsReals) {
  ASSERT_TRUE(set("a.txt", "rating", R"({"valueNumber":4.0})"));
  ASSERT_TRUE(set("b.txt", "rating", R"({"valueNumber":4.5})"));
  // Checked before the Notes writes, which add rows of their own to the same table.
  EXPECT_EQ(stored_kinds(), (std::vector<std::string>{"integer", "real"}));
  ASSERT_TRUE(set("a.txt", kNotes.to_string(), R"({"valueNumber":3.0})"));
  ASSERT_TRUE(set("b.txt", kNotes.to_string(), R"({"valueNumber":2.5})"));
  EXPECT_EQ(read("a.txt", kNotes.to_string()), R"({"valueNumber":3.0})");
  EXPECT_EQ(read("b.txt", "rating"), R"({"valueNumber":4.5})");
  EXPECT_EQ(db.query_row<std::string>("SELECT value_kind FROM member_scalar_values WHERE property_id = ?1 AND"
                                      " integer_value = 3",
                                      kNotes.to_string())
                .value(),
            std::tuple<std::string>("integer"));
}

// Without a time, a Calendar date must be a whole number of UTC days, that is a multiple of
// 86,400,000 ms. So 86400000 and -86400000 pass, while 86400001 passes only with
// valueDateIncludeTime true. An end must meet the same rule and may not precede the start. For the
// other properties only the order of the range is checked, and an end equal to the start is
// allowed.
TEST_F(ValueWrites, CalendarAndDateRangeRefusalsWriteNothingAndRegisterNothing) {
  struct Case {
    std::string property;
    std::string value;
    std::string expected;  // "ok" or the message
  };
  const std::string due = kDue.to_string();
  const Case cases[] = {
      {"calendar", R"({"valueDate":86400000})", "ok"},
      {"calendar", R"({"valueDate":-86400000,"valueDateEnd":0})", "ok"},
      {"calendar", R"({"valueDate":86400001,"valueDateIncludeTime":true})", "ok"},
      {"calendar", R"({})", "ok"},
      {"calendar", R"({"valueDate":86400001})", "Untimed Calendar dates must use canonical UTC civil dates"},
      {"calendar", R"({"valueDate":-1,"valueDateIncludeTime":false})",
       "Untimed Calendar dates must use canonical UTC civil dates"},
      {"calendar", R"({"valueDate":0,"valueDateEnd":1})", "Untimed Calendar dates must use canonical UTC civil dates"},
      {"calendar", R"({"valueDate":86400000,"valueDateEnd":0})", "Calendar end must not precede its start"},
      {"calendar", R"({"valueDate":0,"valueText":"x"})", "Calendar values may only contain date fields"},
      {"calendar", R"({"selectedOptions":["x"]})", "Calendar values may only contain date fields"},
      {"calendar", R"({"valueDateEnd":0})", "Calendar end/time fields require a start"},
      {"calendar", R"({"valueDateIncludeTime":false})", "Calendar end/time fields require a start"},
      {due, R"({"valueDate":5,"valueDateEnd":4})", "scalar date range ends before it starts"},
      {due, R"({"valueDate":5,"valueDateEnd":5})", "ok"},
      {"rating", R"({"valueDate":5,"valueDateEnd":4})", "scalar date range ends before it starts"},
      {due, R"({"valueText":"later","valueDate":5,"valueDateEnd":4})", "ok"},  // the text is what is stored
  };
  for (const Case& c : cases) {
    // The loop variable is a reference into the array, so the pointer difference is the index of
    // the case. Each case gets its own file, f0.txt, f1.txt and so on, because one registered by
    // an earlier case would hide a wrong registration.
    std::string fresh = "f" + std::to_string(&c - cases) + ".txt";
    file(fresh);
    // Counted after the file is created and before the write, so only a registration made by the
    // write itself can change it.
    std::int64_t members = member_count();
    auto done = set(fresh, c.property, c.value);
    EXPECT_EQ(done ? "ok" : done.error(), c.expected) << c.property << " " << c.value;
    if (!done) {
      EXPECT_EQ(member_count(), members) << c.value;
      EXPECT_EQ(read(fresh, c.property), "none");
    }
  }
}

// The scalar and its relation rows form one unit. Each refused write below also carries a new
// text, and the old text must still be there afterwards.
TEST_F(ValueWrites, ACellAndItsRelationRowsAreWrittenTogetherOrNotAtAll) {
  ASSERT_TRUE(set("a.txt", kNotes.to_string(), R"({"valueText":"old"})"));
  // Two targets with one key: the relation rows cannot be stored, so neither is the text.
  std::string twice = R"({"valueText":"new","relations":[)" + target_json() + "," + target_json() + "]}";
  auto refused = set("a.txt", kNotes.to_string(), twice);
  ASSERT_FALSE(refused);
  EXPECT_EQ(read("a.txt", kNotes.to_string()), R"({"valueText":"old"})");

  // The target names no workspace, so it is refused while the relation rows are being built.
  auto no_workspace = set("a.txt", kNotes.to_string(),
                          R"({"valueText":"new","relations":[{"workspacePath":"/w","fileId":")" +
                              kTarget.to_string() + R"(","filePath":"/w/x","filename":"x"}]})");
  ASSERT_FALSE(no_workspace);
  EXPECT_EQ(no_workspace.error(), "Relation target has no target Workspace ID");
  EXPECT_EQ(read("a.txt", kNotes.to_string()), R"({"valueText":"old"})");

  auto once = set("a.txt", kNotes.to_string(), R"({"valueText":"new","relations":[)" + target_json() + "]}");
  ASSERT_TRUE(once) << once.error();
  EXPECT_EQ(once->cell.value->relations.size(), 1u);
  // Relations left out keep the stored ones; a clear removes both.
  ASSERT_TRUE(set("a.txt", kNotes.to_string(), R"({"valueText":"newer"})"));
  // The write named no relations, so the link stored before it is still there next to the new
  // text.
  EXPECT_EQ(read("a.txt", kNotes.to_string()), R"({"valueText":"newer","relations":[)" + target_json() + "]}");
  auto cleared = clear_file_property_value(store, db, descriptor, path("a.txt"), kNotes.to_string());
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_EQ(read("a.txt", kNotes.to_string()), "none");
}

TEST_F(ValueWrites, ResultsReportTheCellAsReadBack) {
  // An empty string is a value in its own right: it is stored and reported as Set, not as a clear.
  auto text = set("a.txt", kNotes.to_string(), R"({"valueText":""})");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(to_json_text(*text).substr(0, 9), R"({"cell":{)");
  EXPECT_EQ(text->cell.operation, CellOperation::Set);
  EXPECT_EQ(shown(text->cell.value), R"({"valueText":""})");
  EXPECT_EQ(text->cell.filePath, path("a.txt"));
  EXPECT_EQ(text->cell.workspaceId, descriptor.workspaceId);
  EXPECT_TRUE(text->dependentDeltas.empty());

  // Nothing left stored reads as a clear; an unknown option is dropped.
  auto nothing = set("a.txt", kStage.to_string(),
                     R"({"selectedOptions":["e5000000-0000-4000-8000-0000000000a9"]})");
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_EQ(nothing->cell.operation, CellOperation::Clear);
  EXPECT_FALSE(nothing->cell.value);
  // The same option given twice is stored once.
  auto open = set("a.txt", kStage.to_string(), R"({"selectedOptions":[")" + kOpen.to_string() + R"(",")" +
                                                    kOpen.to_string() + R"("]})");
  ASSERT_TRUE(open) << open.error();
  EXPECT_EQ(shown(open->cell.value), R"({"selectedOptions":[")" + kOpen.to_string() + R"("]})");

  // Options are named by id. The label "open" does not parse as one, and that fails the write,
  // whereas a well-formed id of no known option is dropped.
  auto bad_option = set("a.txt", kStage.to_string(), R"({"selectedOptions":["open"]})");
  ASSERT_FALSE(bad_option);
  EXPECT_TRUE(bad_option.error().starts_with("Invalid option ID open: ")) << bad_option.error();

  // A clear of a file that is no member registers nothing.
  std::int64_t members = member_count();
  // b.txt is on disk but has never been written to. The clear succeeds, and the empty fileId shows
  // that there was no member to name.
  auto clear = clear_file_property_value(store, db, descriptor, path("b.txt"), "rating");
  ASSERT_TRUE(clear) << clear.error();
  EXPECT_EQ(clear->cell.fileId, "");
  EXPECT_EQ(clear->cell.operation, CellOperation::Clear);
  EXPECT_FALSE(clear->cell.value);
  EXPECT_EQ(member_count(), members);
}

TEST_F(ValueWrites, DerivedAndUnknownPropertiesAreRefusedBeforeTheFileIsRegistered) {
  struct Case {
    std::string property;
    std::string message;
  };
  const Case cases[] = {
      {kTotal.to_string(), "Formula properties are read-only"},
      {kCount.to_string(), "Rollup properties are read-only"},
      {"e5000000-0000-4000-8000-0000000000ee", "Property was not found: e5000000-0000-4000-8000-0000000000ee"},
  };
  // Set and clear must give the same refusal, and the count after the loop shows that neither
  // registered a.txt on the way.
  for (const Case& c : cases) {
    auto done = set("a.txt", c.property, R"({"valueText":"x"})");
    EXPECT_EQ(done ? "ok" : done.error(), c.message);
    auto cleared = clear_file_property_value(store, db, descriptor, path("a.txt"), c.property);
    EXPECT_EQ(cleared ? "ok" : cleared.error(), c.message);
  }
  EXPECT_EQ(member_count(), 0);
  // Joining a path with an absolute one discards the left side, so path() yields "/elsewhere.txt"
  // itself, outside the content directory.
  EXPECT_EQ(set("/elsewhere.txt", kNotes.to_string(), R"({"valueText":"x"})").error(),
            "File is outside the resolved Workspace root");
}

// A cell written while another program renames its file: the write lands on the member the
// catalog still holds there, which then follows the file; a file gone for good is refused.
TEST_F(ValueWrites, AWriteToAFileRenamedByAnotherProgramFollowsItAndOneToNoFileIsRefused) {
  const std::string notes = kNotes.to_string();
  ASSERT_TRUE(set("a.txt", notes, R"({"valueText":"kept"})"));
  ASSERT_TRUE(set("b.txt", notes, R"({"valueText":"old"})"));
  // Both files are members by now, and the catalog is not told of the renames, so it still holds
  // the old names when the writes below use them.
  std::filesystem::rename(content / "a.txt", content / "a2.txt");
  std::filesystem::rename(content / "b.txt", content / "b2.txt");
  struct Case {
    const char* what;
    std::function<Result<WorkspaceMutationResult>()> write;
    std::string renamed;
    std::string shown_after;
  };
  const Case cases[] = {
      {"set", [&] { return set("a.txt", notes, R"({"valueText":"typed"})"); }, "a2.txt", R"({"valueText":"typed"})"},
      {"clear", [&] { return clear_file_property_value(store, db, descriptor, path("b.txt"), notes); }, "b2.txt",
       "none"},
  };
  // Both writes run before the catalog is reconciled, and the values are read only after it, under
  // the new names. Reconciling earlier would remove the stale names that the writes depend on.
  for (const Case& c : cases) {
    auto done = c.write();
    EXPECT_TRUE(done) << c.what << ": " << (done ? "" : done.error());
  }
  ASSERT_TRUE(reconcile_workspace_catalog(db, descriptor));
  for (const Case& c : cases) EXPECT_EQ(read(c.renamed, notes), c.shown_after) << c.what;
  const auto members = member_count();
  // Unlike the renamed files, gone.txt is neither on disk nor in the catalog, so there is no
  // member for the write to land on. A clear is refused too, although clearing an unregistered
  // file that does exist succeeds.
  EXPECT_EQ(set("gone.txt", notes, R"({"valueText":"x"})").error(), "File does not exist: " + path("gone.txt"));
  auto cleared = clear_file_property_value(store, db, descriptor, path("gone.txt"), notes);
  EXPECT_EQ(cleared ? "ok" : cleared.error(), "File does not exist: " + path("gone.txt"));
  EXPECT_EQ(member_count(), members);
}

TEST(MutationVersions, StrictlyIncreaseAcrossThreads) {
  // Each thread fills its own vector, sized in advance, so the version counter is all that they
  // share.
  std::vector<std::uint64_t> first(5000), second(5000);
  std::thread other([&] {
    for (auto& v : second) v = next_mutation_version();
  });
  for (auto& v : first) v = next_mutation_version();
  // The second vector may be read only after the join.
  other.join();
  std::set<std::uint64_t> all(first.begin(), first.end());
  all.insert(second.begin(), second.end());
  // 5,000 versions from each thread make 10,000 distinct ones only if no number was handed out
  // twice.
  EXPECT_EQ(all.size(), 10'000u);
  // Neighbours are compared within one thread's sequence; how the two threads interleave is left
  // open.
  for (std::size_t i = 1; i < first.size(); ++i) ASSERT_LT(first[i - 1], first[i]);
  for (std::size_t i = 1; i < second.size(); ++i) ASSERT_LT(second[i - 1], second[i]);
}

}  // namespace
}  // namespace quorex::workspace
