/*
 * Exercises the ways of reading property values: one cell, one file, a batch of files and ids, the
 * whole workspace as a map, and the whole workspace as JSON text. The fixture commits one shared
 * set of properties and cells, then each test reads it through a different function and compares
 * the JSON form of the values. Files that are not active members give no value. The readers differ
 * in how they treat empty cells and derived properties, and in whether a broken relation snapshot
 * is skipped or reported. The last large test rebuilds the workspace JSON from the per-file reads,
 * which ties the two paths together.
 */
#include "folder_store/workspace_data/value_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "folder_store/property_definition_loader.h"
#include "folder_store/workspace_data/property_values.h"
#include "folder_store/workspace_data/requested_cells.h"
#include "folder_store/workspace_data/workspace_fixture.h"
#include "json/writer.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
using testing::shown;

const Uuid kNotes = parse_uuid("d4000000-0000-4000-8000-000000000001").value();
const Uuid kStage = parse_uuid("d4000000-0000-4000-8000-000000000002").value();
const Uuid kRelated = parse_uuid("d4000000-0000-4000-8000-000000000003").value();
const Uuid kCount = parse_uuid("d4000000-0000-4000-8000-000000000004").value();
const Uuid kScore = parse_uuid("d4000000-0000-4000-8000-000000000005").value();
// Sorts before kLate by id, although SetUp defines and selects kLate first. Reads return kEarly
// first, so neither of those orders decides the result.
const Uuid kEarly = parse_uuid("d4000000-0000-4000-8000-0000000000e1").value();
const Uuid kLate = parse_uuid("d4000000-0000-4000-8000-0000000000e2").value();
const Uuid kFolder = parse_uuid("d4000000-0000-4000-8000-0000000000f0").value();

// Four characters of the file id keep the expected rows short; the path beside them tells the
// members apart.
std::string cell_text(const WorkspaceCellValue& cell) {
  return cell.fileId.substr(0, 4) + "|" + cell.filePath + "|" + cell.propertyId + "|" + shown(cell.value);
}

// Properties of every read path: text, select, relation, rollup, formula, and Rating.
class ValueReads : public testing::WorkspaceTest {
 protected:
  // The members a and b stay active. The third is marked Missing during SetUp but keeps its id, so
  // relations and cells can still refer to it.
  Uuid a, b, gone;
  std::string good_target;

  void SetUp() override {
    WorkspaceTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the commits would run on a half-built fixture.
    if (HasFatalFailure()) return;
    using structured::mutation::CreateProperty;
    commit(CreateProperty{kNotes, "notes", "Notes", PropertyType::Text, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kStage, "stage", "Stage", PropertyType::Select, std::nullopt, std::nullopt,
                          {{kLate, "late", std::nullopt}, {kEarly, "early", std::nullopt}}});
    commit(CreateProperty{kRelated, "related", "Related", PropertyType::Relation, std::nullopt, std::nullopt, {}});
    // Neither this Rollup nor the Formula below is given a cell, so whatever a reader returns for
    // them is a placeholder.
    commit(CreateProperty{kCount, "count", "Count", PropertyType::Rollup, std::nullopt, std::nullopt, {}});
    commit(CreateProperty{kScore, "score", "Score", PropertyType::Formula, std::nullopt, std::nullopt, {}});
    commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
    file("a.txt");
    file("docs/b.txt");
    file("gone.txt");
    a = member("a.txt");
    b = member("docs/b.txt");
    gone = member("gone.txt");
    // The id must be taken before this point, while the file is still an ordinary member.
    commit(structured::mutation::SetMemberLifecycle{gone, structured::MemberLifecycle::Missing});

    // A number in a Text property: reads follow the kind that was stored, not the property's type,
    // and give valueNumber 3.0.
    commit(structured::mutation::SetCell{.member_id = a, .property_id = kNotes, .value = std::int64_t{3}});
    commit(structured::mutation::SetCell{.member_id = a, .property_id = kStage, .option_ids = {kLate, kEarly}});
    commit(structured::mutation::SetGlobalScalar{.member_id = b, .slot = structured::GlobalSlot::Rating,
                                                 .value = 4.5});
    // The fileId "x" is no real id and targetWorkspaceId is absent; readers fill both from the
    // keys of the relation row.
    good_target = R"({"workspacePath":")" + content.native() + R"(","fileId":"x","filePath":")" + content.native() +
                  R"(/docs/b.txt","filename":"b.txt"})";
    // One cell with two links. The second snapshot is valid JSON but has none of the fields a
    // target needs, so it cannot be read as one.
    commit(structured::mutation::SetRelations{
        .member_id = a, .property_id = kRelated,
        .links = {{kFolder, b, good_target}, {kFolder, gone, R"({"broken":true})"}}});
  }
  std::string path(const std::string& relative) { return (content / relative).native(); }
};

// "none" stands for an absent value, which is a success and not an error. It covers an empty cell,
// a file on disk that is no member, a Missing member, a path outside the workspace and a
// well-formed id that belongs to no property. Only an id that cannot be parsed fails.
TEST_F(ValueReads, OneCellReadsWhatIsStoredAndNullForNonMembersAndEmptyCells) {
  file("plain.txt");
  struct Case {
    std::string file;
    std::string property;
    std::string expected;
  };
  const Case cases[] = {
      {path("a.txt"), kNotes.to_string(), R"({"valueNumber":3.0})"},
      {path("a.txt"), kStage.to_string(),
       R"({"selectedOptions":[")" + kEarly.to_string() + R"(",")" + kLate.to_string() + R"("]})"},
      {path("docs/b.txt"), "rating", R"({"valueNumber":4.5})"},
      {path("a.txt"), "rating", "none"},
      {path("docs/b.txt"), kNotes.to_string(), "none"},
      {path("plain.txt"), kNotes.to_string(), "none"},
      {path("gone.txt"), kNotes.to_string(), "none"},
      {(env.root() / "elsewhere.txt").native(), kNotes.to_string(), "none"},
      {path("a.txt"), "e5000000-0000-4000-8000-000000000099", "none"},
  };
  for (const Case& c : cases) {
    auto value = read_file_property_value(db, descriptor, c.file, c.property);
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(shown(*value), c.expected) << c.file << " " << c.property;
  }
  // Slot words are matched exactly: "rating" is accepted, but "Rating" is taken for a UUID and
  // refused.
  auto bad = read_file_property_value(db, descriptor, path("a.txt"), "Rating");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("Invalid property ID Rating: ")) << bad.error();
}

// The two readers treat the same stored links differently. The cell read drops the unreadable one
// and returns the other, while the listing gives an error for the whole cell.
TEST_F(ValueReads, ABrokenRelationSnapshotIsLeftOutOfTheCellButFailsTheTargetListing) {
  auto value = read_file_property_value(db, descriptor, path("a.txt"), kRelated.to_string());
  ASSERT_TRUE(value && *value) << (value ? "none" : value.error());
  ASSERT_EQ((*value)->relations.size(), 1u);
  // The id comes from the row, since the snapshot says "x".
  EXPECT_EQ((*value)->relations[0].fileId, b.to_string());
  EXPECT_EQ((*value)->relations[0].filePath, path("docs/b.txt"));

  auto targets = list_cell_relation_targets(db, a.to_string(), kRelated.to_string());
  ASSERT_FALSE(targets);
  EXPECT_TRUE(targets.error().starts_with("Invalid relation display snapshot: ")) << targets.error();

  auto bad = list_cell_relation_targets(db, a.to_string(), "related");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("Invalid Relation property ID related: ")) << bad.error();
}

// Three entries remain for a.txt: notes, stage and related. Its rating is empty, and the rollup
// and formula are left out here, although the batch and whole-workspace reads report them as
// pending.
TEST_F(ValueReads, AFilesValuesHoldNoEmptyEntryAndNoDerivedValue) {
  auto values = read_all_file_property_values(db, descriptor, path("a.txt"));
  ASSERT_TRUE(values) << values.error();
  std::map<std::string, std::string> got;
  for (const auto& [id, value] : *values) got[id] = shown(value);
  // The size is checked first because operator[] on a map adds the key it looks up, which would
  // hide a missing entry.
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got[kNotes.to_string()], R"({"valueNumber":3.0})");
  EXPECT_TRUE(got.contains(kStage.to_string()));
  EXPECT_TRUE(got.contains(kRelated.to_string()));

  auto none = read_all_file_property_values(db, descriptor, path("gone.txt"));
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
}

// Rows follow the order of the request, files first and then ids, so docs/b.txt precedes a.txt.
// The path outside the workspace and the Missing member produce no rows, which leaves 2 files
// times 4 ids, or 8 cells. An empty cell still has its row, shown as "none", so a caller can tell
// it from a file that was skipped.
TEST_F(ValueReads, ABatchPairsEveryMemberFileWithEveryIdInOrderWithPlaceholders) {
  auto cells = read_property_values_batch(
      db, descriptor, {path("docs/b.txt"), (env.root() / "x.txt").native(), path("gone.txt"), path("a.txt")},
      {"rating", kCount.to_string(), kScore.to_string(), kNotes.to_string()});
  ASSERT_TRUE(cells) << cells.error();
  std::vector<std::string> got;
  for (const auto& cell : *cells) got.push_back(cell_text(cell));
  const std::string bb = b.to_string().substr(0, 4), aa = a.to_string().substr(0, 4);
  EXPECT_EQ(got, (std::vector<std::string>{
                     bb + "|docs/b.txt|rating|{\"valueNumber\":4.5}",
                     bb + "|docs/b.txt|" + kCount.to_string() + "|{\"rollupPending\":true}",
                     bb + "|docs/b.txt|" + kScore.to_string() + "|{\"formulaResult\":{\"status\":\"pending\"}}",
                     bb + "|docs/b.txt|" + kNotes.to_string() + "|none",
                     aa + "|a.txt|rating|none",
                     aa + "|a.txt|" + kCount.to_string() + "|{\"rollupPending\":true}",
                     aa + "|a.txt|" + kScore.to_string() + "|{\"formulaResult\":{\"status\":\"pending\"}}",
                     aa + "|a.txt|" + kNotes.to_string() + "|{\"valueNumber\":3.0}"}));
}

// Unlike the batch read, this map has no entry for an empty cell, but it does hold the pending
// placeholders. So docs/b.txt has three values: its rating, the rollup and the formula.
TEST_F(ValueReads, AllValuesAreKeyedByFullPathForActiveMembersOnly) {
  auto all = read_all_property_values(db, descriptor);
  ASSERT_TRUE(all) << all.error();
  std::map<std::string, std::map<std::string, std::string>> got;
  for (const auto& [file, values] : *all) {
    for (const auto& [id, value] : values) got[file][id] = shown(value);
  }
  EXPECT_EQ(got.size(), 2u);
  EXPECT_FALSE(got.contains(path("gone.txt")));
  EXPECT_EQ(got[path("docs/b.txt")],
            (std::map<std::string, std::string>{{"rating", R"({"valueNumber":4.5})"},
                                                {kCount.to_string(), R"({"rollupPending":true})"},
                                                {kScore.to_string(), R"({"formulaResult":{"status":"pending"}})"}}));
  // Notes, stage, related, and the two placeholders. The rating is missing because a.txt has none.
  EXPECT_EQ(got[path("a.txt")].size(), 5u);
  EXPECT_EQ(got[path("a.txt")][kCount.to_string()], R"({"rollupPending":true})");
}

// The slot values are written for b before a, and a has no rating at all. A reader that carried a
// slot value over from one member to the next would show up as a rating of 4.5 on a.txt.
TEST_F(ValueReads, AllValuesGiveEachMemberItsOwnRatingAndCalendar) {
  commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Calendar});
  commit(structured::mutation::SetGlobalScalar{.member_id = b, .slot = structured::GlobalSlot::Calendar,
                                               .value = structured::StructuredDate{5, std::nullopt, true}});
  commit(structured::mutation::SetGlobalScalar{.member_id = a, .slot = structured::GlobalSlot::Calendar,
                                               .value = structured::StructuredDate{7, 9, false}});
  auto all = read_all_property_values(db, descriptor);
  ASSERT_TRUE(all) << all.error();
  std::map<std::string, std::map<std::string, std::string>> got;
  for (const auto& [file, values] : *all) {
    for (const auto& [id, value] : values) {
      if (id == "rating" || id == "calendar") got[file][id] = shown(value);
    }
  }
  EXPECT_EQ(got[path("docs/b.txt")],
            (std::map<std::string, std::string>{
                {"rating", R"({"valueNumber":4.5})"},
                {"calendar", R"({"valueDate":5,"valueDateIncludeTime":true})"}}));
  EXPECT_EQ(got[path("a.txt")],
            (std::map<std::string, std::string>{
                {"calendar", R"({"valueDate":7,"valueDateEnd":9,"valueDateIncludeTime":false})"}}));
}

// Compares the text writer with the map reader value by value. Both sides are parsed first, so the
// order of keys and files plays no part here; the next test covers it.
TEST_F(ValueReads, TheWrittenObjectHoldsEveryMembersValuesAsTheMapDoes) {
  // Rows of a member that is no longer active lie between the active members' rows.
  commit(structured::mutation::SetCell{.member_id = gone, .property_id = kNotes, .value = std::int64_t{7}});
  commit(structured::mutation::SetCell{.member_id = b, .property_id = kNotes, .value = std::int64_t{9}});
  commit(structured::mutation::SetCell{.member_id = b, .property_id = kStage, .option_ids = {kEarly}});
  auto all = read_all_property_values(db, descriptor);
  ASSERT_TRUE(all) << all.error();
  auto written = write_all_property_values(db, descriptor);
  ASSERT_TRUE(written) << written.error();
  auto parsed = nlohmann::json::parse(*written);
  // Sizes are compared before the lookups because operator[] on a mutable JSON object inserts a
  // missing key as null.
  ASSERT_EQ(parsed.size(), all->size()) << *written;
  for (const auto& [file, values] : *all) {
    ASSERT_EQ(parsed[file].size(), values.size()) << file;
    for (const auto& [id, value] : values) {
      EXPECT_EQ(parsed[file][id], nlohmann::json::parse(shown(value))) << file << " " << id;
    }
  }
  EXPECT_EQ(parsed[path("a.txt")][kStage.to_string()]["selectedOptions"].size(), 2u);
  EXPECT_EQ(parsed[path("docs/b.txt")][kNotes.to_string()]["valueNumber"], 9);
  EXPECT_FALSE(parsed.contains(path("gone.txt")));
}

TEST_F(ValueReads, TheWrittenObjectIsEachFilesOwnReadInMemberAndDefinitionOrder) {
  // One snapshot text stored for targets of two Folders and two members, rows given out of key
  // order, and a cell whose only row does not read.
  const Uuid other_folder = parse_uuid("d4000000-0000-4000-8000-0000000000f1").value();
  // The escaped quotes in the filename must survive being copied into the written JSON, or the
  // result would not parse back to the name counted below.
  const std::string shared = R"({"workspacePath":")" + content.native() + R"(","fileId":"x","filePath":")" +
                             content.native() + R"(/a.txt","filename":"a \"one\".txt"})";
  file("c.txt");
  file("d.txt");
  const Uuid c = member("c.txt"), d = member("d.txt");
  // The first link has the greater folder id, so the links are not in key order. Three of them
  // share one snapshot text but differ in folder or member, so each must still come out with its
  // own ids.
  commit(structured::mutation::SetRelations{
      .member_id = b, .property_id = kRelated,
      .links = {{other_folder, a, shared}, {kFolder, c, shared}, {kFolder, a, shared}, {kFolder, d, good_target}}});
  // The only link of this cell is unreadable, which makes the cell empty. Its key must therefore
  // be absent from the output, not present with an empty list.
  commit(structured::mutation::SetRelations{
      .member_id = c, .property_id = kRelated, .links = {{kFolder, gone, R"({"broken":true})"}}});
  commit(structured::mutation::SetRelations{.member_id = d, .property_id = kRelated, .links = {{kFolder, b, shared}}});
  commit(structured::mutation::SetCell{.member_id = d, .property_id = kNotes, .value = std::string("d")});

  auto definitions = folder_store::load_property_definitions(db);
  ASSERT_TRUE(definitions) << definitions.error();
  std::vector<std::pair<Uuid, std::string>> members;
  for (const char* name : {"a.txt", "docs/b.txt", "c.txt", "d.txt"}) members.emplace_back(member(name), path(name));
  // Pairs compare by id first, so this puts the members in id order, which is the order the writer
  // must use for files.
  std::sort(members.begin(), members.end());
  json::Writer expected;
  expected.begin_object();
  for (const auto& [id, file] : members) {
    auto values = read_all_file_property_values(db, descriptor, file);
    ASSERT_TRUE(values) << values.error();
    expected.key(file);
    expected.begin_object();
    for (const PropertyDef& def : *definitions) {
      // The per-file read leaves out derived properties, so their placeholders are put in here. A
      // property the file has no entry for becomes an empty value and is skipped below, just as
      // the writer must skip it.
      PropertyValue value = def.type == PropertyType::Rollup    ? pending_rollup_value()
                            : def.type == PropertyType::Formula ? pending_formula_value()
                            : values->contains(def.id)          ? values->at(def.id)
                                                                : PropertyValue{};
      if (is_empty(value)) continue;
      expected.key(def.id);
      write_json(expected, value);
    }
    expected.end_object();
  }
  expected.end_object();
  auto written = write_all_property_values(db, descriptor);
  ASSERT_TRUE(written) << written.error();
  // An exact text comparison, which also pins the order of files, the order of properties within a
  // file and the number format.
  EXPECT_EQ(*written, expected.text());
  auto parsed = nlohmann::json::parse(*written);
  const auto& related = parsed[path("docs/b.txt")][kRelated.to_string()]["relations"];
  // Three links carry the shared snapshot and the fourth uses good_target, whose filename is
  // b.txt; hence four targets and a count of three.
  ASSERT_EQ(related.size(), 4u) << *written;
  EXPECT_EQ(std::count_if(related.begin(), related.end(),
                          [](const auto& target) { return target["filename"] == "a \"one\".txt"; }),
            3);
  EXPECT_FALSE(parsed[path("c.txt")].contains(kRelated.to_string())) << *written;
}

// The Calendar slot is not enabled in this fixture, yet its word still has a type. "Tags" is
// neither a slot word nor a UUID, and the answer is "not found" instead of a parse error.
TEST_F(ValueReads, PropertyTypesOfSlotWordsNeedNoRowAndUnknownIdsAreNamed) {
  EXPECT_EQ(find_property_type(db, "calendar").value(), PropertyType::Calendar);
  EXPECT_EQ(find_property_type(db, kScore.to_string()).value(), PropertyType::Formula);
  EXPECT_EQ(find_property_type(db, "Tags").error(), "Property was not found: Tags");
}

}  // namespace
}  // namespace quorex::workspace
