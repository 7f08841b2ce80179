/*
 * Checks the bulk read of cells, where a list of member and property id pairs is answered one for
 * one in request order. Stored values come straight from the bundle, while rollup and formula
 * cells come back as pending placeholders that later steps overwrite with computed values. Reads
 * of a whole row or a whole column are compared with reads of each cell alone, since grouping must
 * not alter an answer. The temporary request table and the flag that records its creation belong
 * to one connection and are tested together.
 */
#include "folder_store/workspace_data/requested_cells.h"

#include <gtest/gtest.h>

#include "core/sqlite/transaction.h"
#include "folder_store/global_tags.h"
#include "folder_store/workspace_data/bundle_values.h"
#include "folder_store/workspace_data/property_values.h"
#include "folder_store/workspace_data/rollup_values.h"
#include "formula/engine/workspace_support.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
using structured::GlobalSlot;
using testing::shown;

// A bundle with a text, a select, a relation, a rollup over the relation and a formula over the
// text, Rating enabled, and the members a.txt (with values) and docs/b.txt (without).
class RequestedCells : public testing::BundleValuesTest {
 protected:
  Uuid text, select, relation, rollup, formula_id, a, b, tag;
  std::string o2;

  void SetUp() override {
    BundleValuesTest::SetUp();
    // Calendar is left disabled on purpose of the slot cases: it is a valid slot name that this
    // workspace has no values for.
    enable(GlobalSlot::Rating);
    enable(GlobalSlot::Tags);
    text = property("Title", PropertyType::Text);
    select = property("Stage", PropertyType::Select, std::nullopt, {"todo", "done"});
    relation = property("Links", PropertyType::Relation);
    PropertyConfig count;
    // The rollup counts the targets of the relation, so the relation has to exist before this id
    // can be filled in.
    count.rollupRelationPropertyId = relation.to_string();
    count.rollupCalculation = "count-related";
    rollup = property("Count", PropertyType::Rollup, count);
    PropertyConfig shout;
    // The formula text is prop("<id of text>") + "!", so its result depends on exactly one stored
    // cell of the same member.
    shout.formula = formula::testing::definition("prop(\"" + text.to_string() + "\") + \"!\"");
    formula_id = property("Shout", PropertyType::Formula, shout);
    // Select values are stored as option ids, not labels; index 1 is the option "done".
    o2 = option_ids(select)[1];
    a = member("a.txt");
    b = member("docs/b.txt");
    set(a, text, std::string("hello"));
    set(a, select, std::nullopt, {o2});
    set_slot(a, GlobalSlot::Rating, std::int64_t{4});
    // a.txt points at docs/b.txt and nothing points back, so the rollup has one target for a and
    // none for b.
    relate(a, relation, {target(b, "docs/b.txt")});
    tag = folder_store::upsert_global_tag(store, {Uuid::random_v4(), "urgent", {}, {}, 1, Uuid::random_v4()}, 1)
              .value()
              .tag_id;
    PropertyValue tags;
    // Only b carries a tag, which lets the tests tell an enabled slot without a value from one
    // that has a value.
    tags.selectedOptions = {tag.to_string()};
    ASSERT_TRUE(write_global_slot_value(store, db, b, GlobalSlot::Tags, tags, false));
  }

  std::vector<WorkspaceCellValue> read(const std::vector<WorkspaceCellKey>& cells) {
    auto answers = read_requested_cells(db, properties(), cells);
    // A failed read is recorded and then answered with an empty list, so callers assert the size
    // before they index into it.
    EXPECT_TRUE(answers) << answers.error();
    return answers.value_or(std::vector<WorkspaceCellValue>{});
  }

  // Path and value in one string, so a comparison also catches a value that was attached to the
  // wrong member.
  static std::string row(const WorkspaceCellValue& cell) { return cell.filePath + " " + shown(cell.value); }
};

TEST_F(RequestedCells, AnswersEveryCellInRequestOrderWithPlaceholdersForDerivedCells) {
  const std::string ma = a.to_string(), mb = b.to_string(), nobody = Uuid::random_v4().to_string();
  // The list mixes members, kinds of property, a repeated cell, an unknown member, an unknown
  // property and a disabled slot. No two neighbours share both ids, so answers returned in storage
  // order would not line up.
  const std::vector<WorkspaceCellKey> cells = {
      {ma, formula_id.to_string()}, {ma, text.to_string()},
      {ma, rollup.to_string()},     {ma, "rating"},
      {ma, text.to_string()},       {mb, text.to_string()},
      {nobody, text.to_string()},   {ma, Uuid::random_v4().to_string()},
      {ma, select.to_string()},     {mb, "rating"},
      {ma, relation.to_string()},   {ma, "calendar"},
      {mb, "tags"},                 {ma, "tags"},
  };
  auto answers = read(cells);
  // Cells without a value still take a place, because callers match answers to requests by index.
  ASSERT_EQ(answers.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(answers[i].fileId, cells[i].fileId) << i;
    EXPECT_EQ(answers[i].propertyId, cells[i].propertyId) << i;
  }
  // The read does not compute formulas or rollups; it marks them as pending and leaves the result
  // to the steps in the last test.
  EXPECT_EQ(row(answers[0]), R"(a.txt {"formulaResult":{"status":"pending"}})");
  EXPECT_EQ(row(answers[1]), R"(a.txt {"valueText":"hello"})");
  EXPECT_EQ(row(answers[2]), R"(a.txt {"rollupPending":true})");
  EXPECT_EQ(row(answers[3]), R"(a.txt {"valueNumber":4.0})");
  // The repeated request gets a full answer of its own rather than being merged with the first.
  EXPECT_EQ(row(answers[4]), row(answers[1]));
  EXPECT_EQ(row(answers[5]), "docs/b.txt none");
  // A well-formed id that belongs to no member yields an empty path and no value, not an error.
  EXPECT_EQ(row(answers[6]), " none");
  EXPECT_EQ(row(answers[7]), "a.txt none");  // an id that names no property reads as empty
  EXPECT_EQ(row(answers[8]), "a.txt {\"selectedOptions\":[\"" + o2 + "\"]}");
  EXPECT_EQ(row(answers[9]), "docs/b.txt none");
  ASSERT_TRUE(answers[10].value);
  ASSERT_EQ(answers[10].value->relations.size(), 1u);
  EXPECT_EQ(answers[10].value->relations[0].fileId, mb);
  EXPECT_EQ(row(answers[11]), "a.txt none");  // a slot the workspace does not use
  EXPECT_EQ(row(answers[12]), "docs/b.txt {\"selectedOptions\":[\"" + tag.to_string() + "\"]}");
  EXPECT_EQ(row(answers[13]), "a.txt none");
  // An empty request is valid and succeeds with no answers.
  EXPECT_TRUE(read({}).empty());
}

// A member asked for several cells reads them all at once; each answers as it does alone, its
// options in text order and its relations in stored order, and other members' rows stay out.
TEST_F(RequestedCells, AMembersCellsReadTogetherAnswerAsEachAlone) {
  const Uuid many = property("Labels", PropertyType::MultiSelect, std::nullopt, {"x", "y", "z"});
  const Uuid c = member("c.txt");
  // The options are set as z, x while the property defines x, y, z, so the order of writing and
  // the order of definition differ.
  const auto labels = option_ids(many);
  set(c, many, std::nullopt, {labels[2], labels[0]});
  set(b, many, std::nullopt, {labels[1]});
  set(c, text, std::string("third"));
  relate(c, relation, {target(b, "docs/b.txt"), target(a, "a.txt")});
  // b also gets a relation and a label. If the grouped read failed to filter by member, these rows
  // would turn up among the cells of c.
  relate(b, relation, {target(c, "c.txt")});
  const std::string mc = c.to_string();
  // The first and the last request are the same cell, so one group read has to serve two
  // positions.
  const std::vector<WorkspaceCellKey> together = {{mc, many.to_string()}, {mc, relation.to_string()},
                                                  {mc, text.to_string()}, {mc, select.to_string()},
                                                  {mc, "rating"},         {mc, many.to_string()}};
  auto answers = read(together);
  ASSERT_EQ(answers.size(), together.size());
  for (std::size_t i = 0; i < together.size(); ++i) {
    // The single read is the reference for the order of options and relations; the checks after
    // the loop confirm only their number.
    auto alone = read({together[i]});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(row(answers[i]), row(alone[0])) << i;
  }
  ASSERT_TRUE(answers[0].value);
  EXPECT_EQ(answers[0].value->selectedOptions.size(), 2u);
  ASSERT_TRUE(answers[1].value);
  EXPECT_EQ(answers[1].value->relations.size(), 2u);
  EXPECT_EQ(row(answers[2]), R"(c.txt {"valueText":"third"})");
  EXPECT_EQ(row(answers[3]), "c.txt none");
}

// A property asked for many members reads its whole column at once (with every member's path);
// each cell answers as it does alone, of every kind of stored value, and members without rows
// and other properties' rows stay out.
TEST_F(RequestedCells, AColumnReadTogetherAnswersAsEachCellAlone) {
  const Uuid number = property("Cost", PropertyType::Number);
  const Uuid done = property("Done", PropertyType::Boolean);
  const Uuid many = property("Labels", PropertyType::MultiSelect, std::nullopt, {"x", "y", "z"});
  const Uuid when = property("When", PropertyType::Date);
  const auto labels = option_ids(many);
  std::vector<Uuid> members = {a, b};
  // With a and b this makes 602 members per column. The different divisors leave gaps at different
  // places, so a value shifted by one row would be noticed.
  for (int i = 0; i < 600; ++i) {
    const Uuid m = member("many/" + std::to_string(i) + ".txt");
    members.push_back(m);
    if (i % 3 == 0) set(m, text, std::string("t") + std::to_string(i));
    // Every fourth member gets a number: a whole one when i divides by eight, otherwise one with a
    // fraction. For example 8 is stored as an integer and 4 as 4.5.
    if (i % 4 == 0) set(m, number, i % 8 == 0 ? StructuredScalarValue{std::int64_t{i}} : StructuredScalarValue{i + 0.5});
    if (i % 5 == 0) set(m, done, i % 10 == 0);
    if (i % 6 == 0) set(m, many, std::nullopt, {labels[i % 3], labels[(i + 1) % 3]});
    if (i % 7 == 0) relate(m, relation, {target(a, "a.txt"), target(b, "docs/b.txt")});
    // A day, a moment, and a range.
    const std::int64_t day = 1'600'000'000'000 + std::int64_t{i} * 86'400'000;
    if (i % 9 == 0) set(m, when, structured::StructuredDate{day, std::nullopt, i % 2 == 0});
    // With i = 22 the range starts at 1'601'900'800'000 and ends one hour later at
    // 1'601'904'400'000; with i = 11 there is no end. The line above gives a plain day for i = 9
    // and a moment for i = 18.
    if (i % 11 == 0) set(m, when, structured::StructuredDate{day, i % 22 == 0 ? std::optional(day + 3'600'000) : std::nullopt, true});
  }
  // Select is set for a alone, so its column is nearly empty and checks that the many members
  // without a row still get their place and path.
  for (const Uuid& property : {text, number, done, many, relation, select, when}) {
    std::vector<WorkspaceCellKey> column;
    for (const Uuid& m : members) column.push_back({m.to_string(), property.to_string()});
    auto answers = read(column);
    ASSERT_EQ(answers.size(), column.size());
    for (std::size_t i = 0; i < column.size(); ++i) {
      // Compares 602 cells in each of the seven columns with a read of that cell alone.
      auto alone = read({column[i]});
      ASSERT_EQ(alone.size(), 1u);
      EXPECT_EQ(row(answers[i]), row(alone[0])) << property.to_string() << " " << i;
    }
  }
}

TEST_F(RequestedCells, ReadsInsideATransactionTheCallerHolds) {
  // SQLite refuses a BEGIN inside an open transaction, so a read that always started its own would
  // fail here.
  auto held = sqlite::Transaction::begin(db);
  ASSERT_TRUE(held);
  auto answers = read({{a.to_string(), text.to_string()}, {a.to_string(), "rating"}});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(row(answers[1]), R"(a.txt {"valueNumber":4.0})");
  // The read must leave the transaction open as well; had it committed or rolled back, the commit
  // below would have nothing to end.
  EXPECT_TRUE(db.in_transaction());
  ASSERT_TRUE(held->commit());
}

TEST_F(RequestedCells, AMemberGoneMissingKeepsItsPathAndValues) {
  // Missing is a state of the row, not a deletion, so the values are still there to be read.
  commit(structured::mutation::SetMemberLifecycle{a, structured::MemberLifecycle::Missing});
  auto answers = read({{a.to_string(), text.to_string()}});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(row(answers[0]), R"(a.txt {"valueText":"hello"})");
}

TEST_F(RequestedCells, OneMalformedIdFailsTheWholeRequest) {
  const std::string ma = a.to_string();
  struct Case {
    WorkspaceCellKey bad;
    std::string message_start;
  };
  // A member id must be a UUID, so neither a path nor an empty string will do. Slot names are
  // case-sensitive, and "name", which rollups accept as a source, is not a cell of its own.
  const Case cases[] = {
      {{"a.txt", text.to_string()}, "Invalid member ID a.txt: "},
      {{"", "rating"}, "Invalid member ID : "},
      {{ma, "Rating"}, "Invalid property ID Rating: "},
      {{ma, "name"}, "Invalid property ID name: "},
  };
  for (const Case& c : cases) {
    // The bad id sits between two valid cells, so valid neighbours on either side do not rescue
    // the request.
    auto answers = read_requested_cells(db, properties(), {{ma, text.to_string()}, c.bad, {ma, "rating"}});
    ASSERT_FALSE(answers) << c.message_start;
    EXPECT_TRUE(answers.error().starts_with(c.message_start)) << answers.error();
    // The prefix has to be followed by some reason, whose wording is left open.
    EXPECT_GT(answers.error().size(), c.message_start.size()) << answers.error();
  }
}

TEST_F(RequestedCells, ARelationRowWithABrokenSnapshotIsLeftOutOfTheCell) {
  // An empty object is valid JSON but lacks what a snapshot needs. The only relation row here is
  // the one from a to b, so leaving it out empties the cell, which then reads as no value rather
  // than as an error or an empty list.
  ASSERT_TRUE(db.run("UPDATE relations SET display_snapshot_json = '{}'"));
  auto answers = read({{a.to_string(), relation.to_string()}});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(row(answers[0]), "a.txt none");
}

TEST_F(RequestedCells, RequestStateIsCreatedOncePerConnectionAndRetriedAfterAFailure) {
  auto table_exists = [&](sqlite::Database& on) {
    // sqlite_temp_master lists the temporary objects of the connection it is queried on, so the
    // lambda needs to be given the connection to inspect.
    auto row = on.query_row<std::int64_t>(
        "SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name = 'requested_workspace_cells'");
    return row && std::get<0>(*row) == 1;
  };
  CellRequestState state;
  // While query_only is on, SQLite rejects the creation of the table, which gives a failure that
  // can be undone.
  ASSERT_TRUE(db.execute("PRAGMA query_only = ON"));
  auto refused = ensure_cell_request_state(db, state);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Failed to initialize exact Workspace cell request state: "))
      << refused.error();
  // The flag may be set only after the table exists. Set too early, it would make the retry below
  // skip the creation.
  EXPECT_FALSE(state.ready);
  ASSERT_TRUE(db.execute("PRAGMA query_only = OFF"));

  ASSERT_TRUE(ensure_cell_request_state(db, state));
  EXPECT_TRUE(state.ready);
  EXPECT_TRUE(table_exists(db));
  // notnull is quoted because it is a keyword in SQLite. An INTEGER primary key is reported with
  // notnull 0 and pk 1, hence the first expected row.
  auto columns = db.query_rows<std::string, std::string, std::int64_t, std::int64_t>(
      "SELECT name, type, \"notnull\", pk FROM pragma_table_info('requested_workspace_cells', 'temp')");
  ASSERT_TRUE(columns);
  using Column = std::tuple<std::string, std::string, std::int64_t, std::int64_t>;
  EXPECT_EQ(*columns, (std::vector<Column>{
                          {"ordinal", "INTEGER", 0, 1}, {"file_id", "TEXT", 1, 0}, {"property_id", "TEXT", 1, 0}}));
  // A ready state does not run the statement again.
  ASSERT_TRUE(db.execute("DROP TABLE temp.requested_workspace_cells"));
  // Success here rests on the flag alone, so whoever drops the table must also reset the state.
  ASSERT_TRUE(ensure_cell_request_state(db, state));
  EXPECT_FALSE(table_exists(db));

  // The table is the connection's own: another connection to the bundle starts without it.
  ASSERT_TRUE(ensure_cell_request_state(db, state = {}));
  auto other = structured::open_structured_folder_database(bundle_root);
  ASSERT_TRUE(other);
  EXPECT_FALSE(table_exists(other->bundle.connection));
  CellRequestState other_state;
  ASSERT_TRUE(ensure_cell_request_state(other->bundle.connection, other_state));
  EXPECT_TRUE(table_exists(other->bundle.connection));
}

TEST_F(RequestedCells, ComputedRollupsAndFormulasReplaceTheirPlaceholders) {
  const std::string ma = a.to_string(), mb = b.to_string();
  const std::vector<PropertyDef> props = properties();
  // The rollup of a is asked for twice and that of b once; b gets no job below and therefore shows
  // what happens to a cell without a result.
  const std::vector<WorkspaceCellKey> cells = {{mb, rollup.to_string()},     {ma, formula_id.to_string()},
                                               {ma, rollup.to_string()},     {ma, text.to_string()},
                                               {mb, formula_id.to_string()}, {ma, rollup.to_string()}};
  auto answers = read_requested_cells(db, props, cells);
  ASSERT_TRUE(answers) << answers.error();

  // The rollup job of a.txt only, as the access layer builds it from the stored relations.
  const PropertyDef& rollup_def =
      *std::find_if(props.begin(), props.end(), [&](auto& p) { return p.id == rollup.to_string(); });
  std::vector<RollupJob> jobs;
  for (const WorkspaceCellKey& cell : cells) {
    // Jobs are made per requested cell, not per distinct cell, so the repeated request produces
    // two.
    if (cell.propertyId != rollup.to_string() || cell.fileId != ma) continue;
    jobs.push_back(RollupJob{cell.fileId, cell.propertyId, rollup_def.config, {target(b, "docs/b.txt")}});
  }
  ASSERT_EQ(jobs.size(), 2u);
  CellValues computed;
  // The map is keyed by member and property, so both jobs land in one entry, which then fills both
  // positions in the answers.
  for (auto& done : compute_rollup_jobs(jobs, &db, props)) computed[{done.fileId, done.propertyId}] = done.value;
  apply_rollup_values(props, cells, *answers, computed);

  // Formulas need their inputs even when the request does not name them: the text of b is read
  // here although only its formula was asked for.
  auto dependencies = formula::collect_formula_dependency_cells(props, cells);
  auto inputs = read_requested_cells(db, props, dependencies);
  ASSERT_TRUE(inputs) << inputs.error();
  CellValues stored;
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    // Inputs without a value are left out of the map, and the formula sees them as empty.
    if ((*inputs)[i].value) stored[dependencies[i]] = *(*inputs)[i].value;
  }
  formula::apply_formula_cell_values(props, cells, *answers, formula::resolve_formula_cells(props, cells, stored, 0));

  // No computed value exists for this cell, so its placeholder must stay instead of being cleared.
  EXPECT_EQ(row((*answers)[0]), R"(docs/b.txt {"rollupPending":true})");
  ASSERT_TRUE((*answers)[1].value);
  EXPECT_EQ((*answers)[1].value->valueText, "hello!");
  EXPECT_EQ(row((*answers)[2]), R"(a.txt {"valueNumber":1.0})");
  EXPECT_EQ(row((*answers)[3]), R"(a.txt {"valueText":"hello"})");
  ASSERT_TRUE((*answers)[4].value);
  // b has no text, so the formula joins an empty text with "!".
  EXPECT_EQ((*answers)[4].value->valueText, "!");
  EXPECT_EQ(row((*answers)[5]), row((*answers)[2]));

  // An empty computed value is answered as none, never as an empty object.
  computed[{mb, rollup.to_string()}] = PropertyValue{};
  apply_rollup_values(props, cells, *answers, computed);
  EXPECT_EQ(row((*answers)[0]), "docs/b.txt none");
}

}  // namespace
}  // namespace quorex::workspace
