/*
 * Checks that several property values of one file are written as a unit. The fixture defines
 * properties and slots, and the tests send batches through apply_property_mutations_atomic and
 * read the values back through a separate call, so a partial write would show. Folder tags take a
 * related route: labels are normalized, matched to global tags or created as such, and then stored
 * as one tags cell. Global tags live in the store while values and members live in the bundle,
 * which is why the calls take both.
 */
#include "folder_store/workspace_data/property_batches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "folder_store/global_tags.h"
#include "folder_store/workspace_data/property_values.h"
#include "folder_store/workspace_data/value_reads.h"
#include "folder_store/workspace_data/value_writes.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
using testing::shown;
using testing::value_of;

const Uuid kNotes = parse_uuid("f6000000-0000-4000-8000-000000000001").value();
const Uuid kTotal = parse_uuid("f6000000-0000-4000-8000-000000000002").value();
const Uuid kDue = parse_uuid("f6000000-0000-4000-8000-000000000003").value();
const Uuid kMemo = parse_uuid("f6000000-0000-4000-8000-000000000004").value();
const Uuid kFolder = parse_uuid("f6000000-0000-4000-8000-0000000000f0").value();
const Uuid kTarget = parse_uuid("f6000000-0000-4000-8000-0000000000b1").value();

class PropertyBatches : public testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the commits below would run on a fixture that was never completed.
    if (HasFatalFailure()) return;
    using structured::mutation::CreateProperty;
    commit(CreateProperty{kNotes, "notes", "Notes", PropertyType::Text, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kTotal, "total", "Total", PropertyType::Formula, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kDue, "due", "Due", PropertyType::Date, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kMemo, "memo", "Memo", PropertyType::Text, std::nullopt, std::nullopt, {}});
    // Only Tags and Rating are enabled. The calendar slot stays off, and the calendar case further
    // down still expects the complaint about the shape of the value.
    commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Tags});
    commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
    // Creates the files without registering them: the members table is still empty after SetUp,
    // which the test for refused batches relies on.
    file("a.txt");
    file("new.txt");
  }
  std::string path(const std::string& relative) { return (content / relative).native(); }
  Result<WorkspaceBatchMutationResult> batch(const std::string& file,
                                             const std::vector<WorkspacePropertyValueMutation>& mutations) {
    return apply_property_mutations_atomic(store, db, descriptor, path(file), file, mutations);
  }
  std::string read(const std::string& file, const std::string& property) {
    auto value = read_file_property_value(db, descriptor, path(file), property);
    // An error is returned as its text, so a failed read shows up in the comparison instead of
    // passing for "none".
    return value ? shown(*value) : value.error();
  }
  std::int64_t member_count() {
    return std::get<0>(db.query_row<std::int64_t>("SELECT COUNT(*) FROM members").value());
  }
  Uuid add_tag(const std::string& label) {
    auto stored = folder_store::upsert_global_tag(
        store, folder_store::GlobalTagUpsert{Uuid::random_v4(), label, std::nullopt, std::nullopt, 1, Uuid::random_v4()},
        10);
    EXPECT_TRUE(stored) << stored.error().message();
    // On failure the expectation above has already marked the test as failed, and the nil id
    // merely lets it run on.
    return stored ? stored->tag_id : Uuid{};
  }
  std::vector<std::string> tag_labels() {
    auto tags = folder_store::list_global_tags(store, true).value();
    std::vector<std::string> labels;
    for (const auto& tag : tags) labels.push_back(tag.label);
    return labels;
  }
  static WorkspacePropertyValueMutation set(std::string property, std::string_view json) {
    return {std::move(property), value_of(json)};
  }
};

TEST_F(PropertyBatches, ABatchWhoseThirdWriteFailsLeavesEveryValueAsItWas) {
  Uuid work = add_tag("work");
  // Gives a.txt a known earlier value in three cells. Each must survive every failing batch below.
  ASSERT_TRUE(batch("a.txt", {set("rating", R"({"valueNumber":3})"), set(kNotes.to_string(), R"({"valueText":"old"})"),
                              set("tags", R"({"selectedOptions":[")" + work.to_string() + R"("]})")}));
  // One relation target in JSON form. The last case lists it twice in a single value, which makes
  // the two rows collide.
  const std::string target = R"({"workspacePath":"/w","targetWorkspaceId":")" + kFolder.to_string() +
                             R"(","fileId":")" + kTarget.to_string() + R"(","filePath":"/w/b","filename":"b"})";
  struct Case {
    const char* what;
    WorkspacePropertyValueMutation third;
    std::string message;
    bool registers;  // only a failure of the commit itself comes after the file is registered
  };
  // The first four cases are caught by checks that run before the file is registered; the last one
  // gets as far as the commit.
  const Case cases[] = {
      {"formula", set(kTotal.to_string(), R"({"valueNumber":1})"), "Formula properties are read-only", false},
      {"unknown tag", set("tags", R"({"selectedOptions":["f6000000-0000-4000-8000-0000000000cc"]})"),
       "Unknown global tag ID f6000000-0000-4000-8000-0000000000cc", false},
      {"calendar", set("calendar", R"({"valueText":"x"})"), "Calendar values may only contain date fields", false},
      {"date range", set(kDue.to_string(), R"({"valueDate":2,"valueDateEnd":1})"),
       "scalar date range ends before it starts", false},
      // Two targets with one key pass every check and fail in the commit.
      {"relation rows", set(kMemo.to_string(), R"({"valueText":"x","relations":[)" + target + "," + target + "]}"), "",
       true},
  };
  for (const Case& c : cases) {
    // a.txt already has a member and old values, while new.txt starts with neither, so both an
    // overwrite and a first write are tried.
    for (const std::string file : {"a.txt", "new.txt"}) {
      std::int64_t members = member_count();
      // The two valid writes come first, so a batch applied one by one would leave rating 5 and
      // the text "new" behind before the third write fails.
      auto done = batch(file, {set("rating", R"({"valueNumber":5})"),
                               set(kNotes.to_string(), R"({"valueText":"new"})"),
                               c.third});
      ASSERT_FALSE(done) << c.what;
      // An empty message means that only the failure itself is checked, not its wording.
      if (!c.message.empty()) {
        EXPECT_EQ(done.error(), c.message) << c.what;
      }
      // The relation case is exempt because its failure comes after registration. It is also the
      // last case, so new.txt is still unregistered whenever the count is compared.
      if (file == "new.txt" && !c.registers) {
        EXPECT_EQ(member_count(), members) << c.what;
      }
    }
    // The number was written as 3 and reads back as 3.0, the form in which valueNumber is printed.
    EXPECT_EQ(read("a.txt", "rating"), R"({"valueNumber":3.0})") << c.what;
    EXPECT_EQ(read("a.txt", kNotes.to_string()), R"({"valueText":"old"})") << c.what;
    EXPECT_EQ(read("a.txt", "tags"), R"({"selectedOptions":[")" + work.to_string() + R"("]})") << c.what;
    // A file without a member also reads as "none", not as an error.
    EXPECT_EQ(read("new.txt", "rating"), "none") << c.what;
  }
}

TEST_F(PropertyBatches, BatchesAreRefusedBeforeAnythingIsWritten) {
  EXPECT_EQ(batch("new.txt", {}).error(), "Atomic property mutation requires at least one value");
  // A repeated property is refused outright; neither the first nor the last of the two values
  // wins.
  EXPECT_EQ(batch("new.txt", {set("rating", R"({"valueNumber":1})"), set("rating", R"({"valueNumber":2})")}).error(),
            "Atomic property mutation repeats property rating");
  // A refusal at this stage must not register new.txt either.
  EXPECT_EQ(member_count(), 0);
}

TEST_F(PropertyBatches, CellsAnswerInRequestOrderWithIncreasingVersions) {
  // rating and tags have no value yet. Clearing them is still a valid mutation, and each clear
  // gets its own cell in the answer.
  auto done = batch("new.txt", {set(kNotes.to_string(), R"({"valueText":"x"})"), {"rating", std::nullopt},
                                {"tags", std::nullopt}});
  ASSERT_TRUE(done) << done.error();
  ASSERT_EQ(done->cells.size(), 3u);
  EXPECT_EQ(done->cells[0].propertyId, kNotes.to_string());
  EXPECT_EQ(done->cells[0].operation, CellOperation::Set);
  EXPECT_EQ(done->cells[1].operation, CellOperation::Clear);
  EXPECT_EQ(done->cells[2].propertyId, "tags");
  // Versions rise strictly within one batch, so the cells of a single call can be put in order.
  EXPECT_LT(done->cells[0].mutationVersion, done->cells[1].mutationVersion);
  EXPECT_LT(done->cells[1].mutationVersion, done->cells[2].mutationVersion);
  EXPECT_FALSE(done->cells[0].fileId.empty());
  // The file is registered once for the batch, and its cells carry that one member id.
  EXPECT_EQ(done->cells[2].fileId, done->cells[0].fileId);
  EXPECT_TRUE(done->dependentDeltas.empty());
  EXPECT_EQ(member_count(), 1);
}

TEST(TagLabels, AreTrimmedAndKeptOnceIgnoringAsciiCase) {
  // The no-break space counts as white space. Case is folded for ASCII letters only: "wörk"
  // repeats "Wörk" because just the W differs, while "WÖRK" stays since Ö and ö are not matched.
  // The first spelling met is the one kept.
  EXPECT_EQ(normalize_tag_labels({" Urgent\u00a0", "urgent", "Urgent", "", " \t", "Wörk", "WÖRK", "wörk"}),
            (std::vector<std::string>{"Urgent", "Wörk", "WÖRK"}));
}

TEST_F(PropertyBatches, FolderTagsResolveLabelsToOneTagEachAndAnEmptyListClears) {
  // This tag is stored in capitals, so " Urgent " can find it only through a comparison that
  // ignores case.
  Uuid urgent = add_tag("URGENT");
  auto done = set_member_folder_tags(store, db, descriptor, path("a.txt"), "a.txt",
                                     {" Urgent ", "urgent", "Later", "", "later"});
  ASSERT_TRUE(done) << done.error();
  ASSERT_EQ(done->cells.size(), 1u);
  EXPECT_EQ(done->cells[0].operation, CellOperation::Set);
  ASSERT_TRUE(done->cells[0].value);
  const auto& ids = done->cells[0].value->selectedOptions;
  // Five labels shrink to two: Urgent, which reuses the existing tag, and Later, which is created.
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), urgent.to_string()), 1);
  // The existing tag keeps its own spelling, and no second tag is added for the label in mixed
  // case.
  EXPECT_EQ(tag_labels(), (std::vector<std::string>{"Later", "URGENT"}));

  // An empty list is a clear of the tags cell, unlike an empty batch of mutations, which is
  // refused.
  auto cleared = set_member_folder_tags(store, db, descriptor, path("a.txt"), "a.txt", {});
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_EQ(cleared->cells[0].operation, CellOperation::Clear);
  EXPECT_FALSE(cleared->cells[0].value);
  EXPECT_EQ(read("a.txt", "tags"), "none");
}

}  // namespace
}  // namespace quorex::workspace
