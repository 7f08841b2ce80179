/*
 * Checks that update_formula_property_schema_body writes a formula property's definition, name and
 * icon together and reports what kind of change that was. An update names the target property, the
 * new configs keyed by property id, and an optional name and icon. The configs have to cover the
 * dependents whose type must follow the target, which is why the fixture commits one formula that
 * reads another. Refused updates are checked against rows taken beforehand, and a last test runs
 * the update against a second connection that holds the write lock.
 */
#include "folder_store/workspace_access/formula_property_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/sqlite/transaction.h"
#include "folder_store/workspace_data/bundle_values.h"
#include "formula/engine/workspace_support.h"

namespace quorex::folder_store {
namespace {

using formula::testing::definition;
using formula::testing::number_type;
using formula::testing::text_type;
using workspace::PropertyConfig;
using workspace::PropertyType;

const std::string kA = "e5000000-0000-4000-8000-0000000000a1";
const std::string kB = "e5000000-0000-4000-8000-0000000000b2";

// The caller states the output type; it is passed along with the text, so a retype has to name the
// new type for each formula it touches.
PropertyConfig formula_config(std::string_view text, formula::FormulaValueType type) {
  PropertyConfig config;
  config.formula = definition(text, std::move(type));
  return config;
}

// B reads A; both are numbers.
class FormulaPropertyUpdateTest : public testing::BundleValuesTest {
 protected:
  void SetUp() override {
    BundleValuesTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // commits below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    namespace m = folder_store::structured::mutation;
    // A goes in first, so that the id in B's formula text already names a property.
    commit(m::CreateProperty{parse_uuid(kA).value(), "a", "Amount", PropertyType::Formula,
                             workspace::encode_property_definition(formula_config("1", number_type())), "sum", {}});
    commit(m::CreateProperty{
        parse_uuid(kB).value(), "b", "Twice", PropertyType::Formula,
        workspace::encode_property_definition(formula_config("prop(\"" + kA + "\")", number_type())), std::nullopt,
        {}});
  }
  // The columns an update may change, compared as a whole to show that a refused update left a
  // property alone.
  struct Row {
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> definition;
    friend bool operator==(const Row&, const Row&) = default;
  };
  Row row(const std::string& id) {
    auto r = db.query_row<std::string, std::optional<std::string>, std::optional<std::string>>(
                   "SELECT display_name, icon, definition_json FROM properties WHERE property_id = ?1", id)
                 .value();
    return {std::get<0>(r), std::get<1>(r), std::get<2>(r)};
  }
  // An unknown id fails the test but does not stop it: the caller goes on with an empty config.
  PropertyConfig stored(const std::string& id) {
    for (const auto& def : properties()) {
      if (def.id == id) return *def.config;
    }
    ADD_FAILURE() << "no property " << id;
    return {};
  }
};

TEST_F(FormulaPropertyUpdateTest, TheChangeKindFollowsNameIconAndMeaning) {
  struct Case {
    const char* name;
    std::optional<std::string> display_name;
    // Has two levels: no value leaves the icon alone, a value that holds nothing clears it, and a
    // value that holds text sets it.
    IconChange icon;
    bool reformulated;
    bool semantic;
    WorkspaceChangeKind kind;
  };
  // Repeating what is stored counts as no change: "Amount" and "sum" are the name and icon from
  // SetUp, so those cases expect Snapshot. A new name or a cleared icon gives Properties without
  // being semantic; only the new formula is both.
  const std::vector<Case> cases{
      {"nothing", std::nullopt, std::nullopt, false, false, WorkspaceChangeKind::Snapshot},
      {"same name", "Amount", std::nullopt, false, false, WorkspaceChangeKind::Snapshot},
      {"same icon", std::nullopt, std::optional<std::string>("sum"), false, false, WorkspaceChangeKind::Snapshot},
      {"new name", "Total", std::nullopt, false, false, WorkspaceChangeKind::Properties},
      {"icon cleared", std::nullopt, std::optional<std::string>(), false, false, WorkspaceChangeKind::Properties},
      {"new formula", std::nullopt, std::nullopt, true, true, WorkspaceChangeKind::Properties},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target's config is sent even when the formula stays the same, and sending the stored one
    // back must not count as a change.
    PropertyConfig config = c.reformulated ? formula_config("2", number_type()) : stored(kA);
    auto outcome = update_formula_property_schema_body(db, store, {kA, {{kA, config}}, c.display_name, c.icon});
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->semantic_changed, c.semantic);
    EXPECT_EQ(outcome->kind, c.kind);
    // Put the property back as it was for the next case.
    ASSERT_TRUE(update_formula_property_schema_body(
        db, store, {kA, {{kA, formula_config("1", number_type())}}, "Amount", std::optional<std::string>("sum")}));
  }
}

TEST_F(FormulaPropertyUpdateTest, ARetypeWritesTheFormulaItsDependentsNameAndIconTogether) {
  // B only repeats A, so when A turns from number to text B has to turn with it, and both configs
  // travel in one request. The empty icon at the end clears "sum".
  FormulaPropertyUpdate update{kA,
                               {{kA, formula_config("\"x\"", text_type())},
                                {kB, formula_config("prop(\"" + kA + "\")", text_type())}},
                               "Label",
                               std::optional<std::string>()};
  auto outcome = update_formula_property_schema_body(db, store, update);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_TRUE(outcome->semantic_changed);
  EXPECT_EQ(row(kA).name, "Label");
  EXPECT_EQ(row(kA).icon, std::nullopt);
  EXPECT_EQ(stored(kA).formula->outputType, text_type());
  EXPECT_EQ(stored(kB).formula->outputType, text_type());
}

TEST_F(FormulaPropertyUpdateTest, AStaleClosureWritesNothing) {
  // Both rows are taken before the two refused calls, so a name, icon or definition written ahead
  // of a refusal would show at the end.
  const Row a = row(kA);
  const Row b = row(kB);
  // A becomes text but the plan leaves out B, whose type must follow.
  auto stale = update_formula_property_schema_body(
      db, store, {kA, {{kA, formula_config("\"x\"", text_type())}}, "Label", std::optional<std::string>()});
  ASSERT_FALSE(stale);
  // The message compares the configs sent with those needed: only A was sent, so B is missing and
  // nothing is unexpected.
  EXPECT_EQ(stale.error(), "Formula update closure is stale or invalid (missing: " + kB + "; unexpected: none)");
  auto unknown = update_formula_property_schema_body(
      db, store, {"e5000000-0000-4000-8000-00000000dead", {}, "Label", std::nullopt});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Formula property was not found: e5000000-0000-4000-8000-00000000dead");
  EXPECT_EQ(row(kA), a);
  EXPECT_EQ(row(kB), b);
  // A transaction left open by a refusal would make the next BEGIN on this connection fail.
  EXPECT_FALSE(db.in_transaction());
}

TEST_F(FormulaPropertyUpdateTest, WaitsForAnotherWriterOfTheBundleInsteadOfFailingBusy) {
  // The other writer keeps its lock for about 300 ms, well within this timeout; with no timeout
  // SQLite would report busy at once.
  ASSERT_TRUE(db.set_busy_timeout(std::chrono::seconds(5)));
  auto other = sqlite::Database::open(bundle_root / "metadata.db", {});
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->set_busy_timeout(std::chrono::seconds(5)));
  // Immediate takes the write lock at the start, so the update below is sure to meet it.
  auto writing = sqlite::Transaction::begin(*other, sqlite::TransactionBehavior::Immediate);
  ASSERT_TRUE(writing);
  ASSERT_TRUE(other->run("UPDATE properties SET display_name = 'Twice over' WHERE property_id = ?1", kB));
  // The commit has to come from a second thread, because the update blocks this one while it
  // waits.
  std::thread finisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(writing->commit());
  });
  auto outcome = update_formula_property_schema_body(db, store, {kA, {{kA, stored(kA)}}, "Total", std::nullopt});
  // Joined before any ASSERT can return early, since destroying a thread that is still joinable
  // terminates the process.
  finisher.join();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(row(kA).name, "Total");
  // The rename of A came after the other writer's commit and left B's new name in place.
  EXPECT_EQ(row(kB).name, "Twice over");
}

}  // namespace
}  // namespace quorex::folder_store
