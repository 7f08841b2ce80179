/*
 * Checks how a rollup reduces one source property over related members to a single value. Each
 * test builds a configuration of calculation and source, a list of targets and a database handle,
 * calls compute_rollup_value or its job form, and compares the JSON text of the result. Three
 * outcomes must be kept apart: a computed value, an empty object when there is nothing to reduce,
 * and an unavailable marker when a target or source cannot be read.
 */
#include "folder_store/workspace_data/rollup_values.h"

#include <gtest/gtest.h>

#include "folder_store/workspace_data/bundle_values.h"
#include "folder_store/workspace_data/property_values.h"
#include "formula/engine/workspace_support.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
using structured::GlobalSlot;
using testing::shown;

// Three related members t1, t2, t3 with a number, a date, a text, a boolean, a multi-select, a
// relation and Rating, some left empty; a member gone missing; a text never set.
class RollupValues : public testing::BundleValuesTest {
 protected:
  Uuid number, date, text, flag, multi, links, never, formula_id, rollup_id, t1, t2, t3, gone;
  std::vector<std::string> xyz;

  void SetUp() override {
    BundleValuesTest::SetUp();
    enable(GlobalSlot::Rating);
    number = property("N", PropertyType::Number);
    date = property("D", PropertyType::Date);
    text = property("T", PropertyType::Text);
    flag = property("B", PropertyType::Boolean);
    multi = property("M", PropertyType::MultiSelect, std::nullopt, {"x", "y", "z"});
    links = property("L", PropertyType::Relation);
    never = property("E", PropertyType::Text);
    PropertyConfig f;
    // The formula and the rollup below exist only to be refused as sources of another rollup.
    f.formula = formula::testing::definition("1");
    formula_id = property("F", PropertyType::Formula, f);
    PropertyConfig r;
    r.rollupCalculation = "sum";
    rollup_id = property("R", PropertyType::Rollup, r);
    xyz = option_ids(multi);
    t1 = member("t1.txt");
    t2 = member("sub/t2.txt");
    t3 = member("t3.txt");
    gone = member("gone.txt");
    // The row of gone still exists but is no longer active, unlike the random ids used elsewhere,
    // which match no row.
    commit(structured::mutation::SetMemberLifecycle{gone, structured::MemberLifecycle::Missing});
    set(t1, number, std::int64_t{3});
    set(t2, number, 2.5);
    set(t1, date, structured::StructuredDate{1000, std::nullopt, false});
    set(t2, date, structured::StructuredDate{-5, 7, true});
    set(t1, text, std::string("a"));
    set(t2, text, std::string("b"));
    set(t3, text, std::string("a"));
    set(t1, flag, true);
    set(t2, flag, false);
    set(t1, multi, std::nullopt, {xyz[2], xyz[0]});
    set(t2, multi, std::nullopt, {xyz[1]});
    // t3 has no links of its own, and tests that read this source therefore use t1 and t2 only.
    relate(t1, links, {target(t3, "t3.txt")});
    relate(t2, links, {target(t1, "t1.txt")});
    set_slot(t1, GlobalSlot::Rating, std::int64_t{4});
    // t3 has no rating, number, date, flag or options; its text "a" repeats that of t1, which
    // gives the unique calculations a duplicate to drop.
    set_slot(t2, GlobalSlot::Rating, std::int64_t{2});
  }

  // Either part may be absent, which is not the same as having no configuration at all: the
  // defaults apply here, while a missing configuration is unavailable.
  static PropertyConfig config(std::optional<std::string> calculation, std::optional<std::string> source) {
    PropertyConfig c;
    c.rollupCalculation = std::move(calculation);
    c.rollupSourcePropertyId = std::move(source);
    return c;
  }

  std::vector<RelationTarget> targets(const std::vector<Uuid>& members) {
    std::vector<RelationTarget> out;
    // Each target carries the filename "file". A source of "name" still answers t1.txt and so on,
    // so names come from the member and not from the stored target.
    for (const Uuid& m : members) out.push_back(target(m, "file"));
    return out;
  }
};

TEST_F(RollupValues, ThirteenCalculations) {
  const std::vector<PropertyDef> props = properties();
  const std::string N = number.to_string(), D = date.to_string(), T = text.to_string(), B = flag.to_string(),
                    L = links.to_string(), E = never.to_string();
  const std::vector<Uuid> all = {t1, t2, t3};
  struct Case {
    std::optional<std::string> calculation;
    std::optional<std::string> source;
    std::vector<Uuid> targets;
    std::string expected;
  };
  // Members without a value are left out of a reduction: the average of N is (3 + 2.5) / 2 = 2.75,
  // not a third of 5.5. Sums and counts over nothing give 0, while average, min, max and the dates
  // give an empty object. Dates use their start, so t2 counts as -5 and not as 7. An unknown
  // calculation such as "median" lists the values, and without a source the names are listed.
  const Case cases[] = {
      {"count-related", N, all, R"({"valueNumber":3.0})"},
      {"count-values", N, all, R"({"valueNumber":2.0})"},
      {"count-not-empty", N, all, R"({"valueNumber":2.0})"},
      {"count-empty", N, all, R"({"valueNumber":1.0})"},
      {"count-empty", E, all, R"({"valueNumber":3.0})"},
      {"count-unique", T, all, R"({"valueNumber":2.0})"},
      {"sum", N, all, R"({"valueNumber":5.5})"},
      {"average", N, all, R"({"valueNumber":2.75})"},
      {"min", N, all, R"({"valueNumber":2.5})"},
      {"max", N, all, R"({"valueNumber":3.0})"},
      {"earliest", D, all, R"({"valueDate":-5})"},
      {"latest", D, all, R"({"valueDate":1000})"},
      {"show-values", T, all, R"({"rollupValues":["a","b","a"]})"},
      {"show-unique-values", T, all, R"({"rollupValues":["a","b"]})"},
      // Reductions over sources that hold no number or date.
      {"average", T, all, "{}"},
      {"min", E, all, "{}"},
      {"latest", T, all, "{}"},
      {"sum", E, all, R"({"valueNumber":0.0})"},
      // No targets.
      {"count-related", N, {}, R"({"valueNumber":0.0})"},
      {"sum", N, {}, R"({"valueNumber":0.0})"},
      {"count-values", N, {}, R"({"valueNumber":0.0})"},
      {"count-not-empty", N, {}, R"({"valueNumber":0.0})"},
      {"count-empty", N, {}, R"({"valueNumber":0.0})"},
      {"count-unique", N, {}, R"({"valueNumber":0.0})"},
      {"average", N, {}, "{}"},
      {"max", N, {}, "{}"},
      {"earliest", D, {}, "{}"},
      {"show-values", T, {}, "{}"},
      {"show-unique-values", T, {}, "{}"},
      {"median", T, {}, "{}"},
      // The texts of each kind of source.
      {"show-values", N, all, R"({"rollupValues":["3","2.5"]})"},
      {"show-values", D, all, R"({"rollupValues":["1000","-5"]})"},
      {"show-values", B, all, R"({"rollupValues":["Yes","No"]})"},
      {"show-values", L, {t1, t2}, R"({"rollupValues":["t3.txt","t1.txt"]})"},
      {"show-values", "name", all, R"({"rollupValues":["t1.txt","t2.txt","t3.txt"]})"},
      {std::nullopt, std::nullopt, {t3, t1}, R"({"rollupValues":["t3.txt","t1.txt"]})"},
      {"count-empty", "name", all, R"({"valueNumber":0.0})"},
      {"count-unique", "name", {t1, t1}, R"({"valueNumber":1.0})"},
      {"sum", "rating", all, R"({"valueNumber":6.0})"},
      {"count-empty", "rating", all, R"({"valueNumber":1.0})"},
      {"median", T, {t2, t3}, R"({"rollupValues":["b","a"]})"},
  };
  for (const Case& c : cases) {
    auto value = compute_rollup_value(config(c.calculation, c.source), targets(c.targets), &db, props);
    // The expected texts keep two number forms apart: 3.0 in a numeric result, but "3" where a
    // number is listed as text.
    EXPECT_EQ(shown(value), c.expected) << c.calculation.value_or("(default)") << " of "
                                        << c.source.value_or("(default)") << " over " << c.targets.size();
  }
}

TEST_F(RollupValues, OptionSourcesListConfiguredOptionsInTheirOrder) {
  const std::vector<PropertyDef> props = properties();
  // Joins the option labels, so their order and repeats can be compared as one short string
  // alongside rollupValues.
  auto labels = [](const PropertyValue& v) {
    std::string out;
    for (const auto& o : v.rollupOptions) out += o.value;
    return out;
  };
  auto shown_values = compute_rollup_value(config("show-values", multi.to_string()), targets({t1, t2, t1}), &db, props);
  // t1 was stored as z, x but lists x, z, the order of the configured options. Targets keep their
  // own order, so t1, t2, t1 gives x z, y, x z.
  EXPECT_EQ(shown_values.rollupValues, (std::vector<std::string>{"x", "z", "y", "x", "z"}));
  EXPECT_EQ(labels(shown_values), "xzyxz");
  ASSERT_FALSE(shown_values.rollupOptions.empty());
  // Each option carries its id next to its label, so a caller can find the configured option
  // again.
  EXPECT_EQ(shown_values.rollupOptions[0].id, xyz[0]);
  auto unique =
      compute_rollup_value(config("show-unique-values", multi.to_string()), targets({t1, t2, t1}), &db, props);
  // Repeats are dropped at their later places, so the order is that of first appearance: x and z
  // from t1, then y from t2.
  EXPECT_EQ(unique.rollupValues, (std::vector<std::string>{"x", "z", "y"}));
  EXPECT_EQ(labels(unique), "xzy");
  auto counted = compute_rollup_value(config("count-unique", multi.to_string()), targets({t1, t2}), &db, props);
  // Options are counted one by one, not as one set per member: x and z of t1 plus y of t2 make 3.
  EXPECT_EQ(counted.valueNumber, 3.0);
}

TEST_F(RollupValues, AnyFailureMakesTheWholeRollupUnavailable) {
  const std::vector<PropertyDef> props = properties();
  const std::string N = number.to_string();
  // A failure replaces the whole result. With t1 and gone, the sum must not fall back to the 3
  // that t1 alone would give.
  const std::string unavailable = R"({"rollupUnavailable":true})";
  struct Case {
    const char* what;
    PropertyValue value;
  };
  auto bad_id = targets({t1});
  bad_id.push_back(target(t2, "x"));
  // Only the second target is broken, so one that can be read does not save the count.
  bad_id.back().fileId = "not-a-uuid";
  // A null handle stands for a target workspace that could not be opened. The values are computed
  // while this array is built; the loop below only compares them.
  const Case cases[] = {
      {"a member gone missing", compute_rollup_value(config("sum", N), targets({t1, gone}), &db, props)},
      {"a member that does not exist",
       compute_rollup_value(config("sum", N), targets({t1, Uuid::random_v4()}), &db, props)},
      {"a target id that is no UUID", compute_rollup_value(config("count-values", N), bad_id, &db, props)},
      {"a source missing from the target schema",
       compute_rollup_value(config("sum", Uuid::random_v4().to_string()), targets({t1}), &db, props)},
      {"a formula source",
       compute_rollup_value(config("show-values", formula_id.to_string()), targets({t1}), &db, props)},
      {"a rollup source", compute_rollup_value(config("sum", rollup_id.to_string()), targets({t1}), &db, props)},
      {"a target that cannot be opened", compute_rollup_value(config("sum", N), targets({t1}), nullptr, props)},
      {"no configuration", compute_rollup_value(std::nullopt, targets({t1, t2, t3}), &db, props)},
      {"no configuration, count-related", compute_rollup_value(std::nullopt, {}, nullptr, props)},
      {"a count into a target that cannot be opened",
       compute_rollup_value(config("count-related", N), targets({t1, t3}), nullptr, props)},
  };
  // Even count-related, which needs no member values, is unavailable without an open target. Once
  // the target is open it counts gone as well, giving 3, because it never looks at the state of
  // the members.
  for (const Case& c : cases) EXPECT_EQ(shown(c.value), unavailable) << c.what;
  // count-related counts the stored targets once the target is open.
  EXPECT_EQ(shown(compute_rollup_value(config("count-related", N), targets({t1, gone, t3}), &db, props)),
            R"({"valueNumber":3.0})");
  // A slot the target workspace does not use is a missing source.
  EXPECT_EQ(shown(compute_rollup_value(config("sum", "calendar"), targets({t1}), &db, props)), unavailable);
}

TEST_F(RollupValues, JobsAnswerInJobOrder) {
  const std::vector<PropertyDef> props = properties();
  std::vector<RollupJob> jobs;
  // The first and the third cell are the same, and r1 and r2 are no properties of the schema: a
  // job is computed from its own configuration, and its ids are only carried through to the
  // answer.
  for (const WorkspaceCellKey& cell : std::vector<WorkspaceCellKey>{
           {t1.to_string(), "r1"}, {t2.to_string(), "r2"}, {t1.to_string(), "r1"}}) {
    // The two calculations give different numbers over the same targets, 4 + 2 = 6 and a count of
    // 2, so answers in the wrong order would be noticed.
    std::string calculation = cell.propertyId == "r1" ? "sum" : "count-related";
    jobs.push_back(RollupJob{cell.fileId, cell.propertyId, config(calculation, "rating"), targets({t1, t2})});
  }
  auto values = compute_rollup_jobs(jobs, &db, props);
  // The repeated job is answered again in its own place, so the result has one entry per job.
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].propertyId, "r1");
  EXPECT_EQ(values[1].fileId, t2.to_string());
  EXPECT_EQ(values[1].propertyId, "r2");
  EXPECT_EQ(shown(values[0].value), R"({"valueNumber":6.0})");
  EXPECT_EQ(shown(values[1].value), R"({"valueNumber":2.0})");
  EXPECT_EQ(shown(values[2].value), shown(values[0].value));
  // Without an open target each job still gets its answer, marked unavailable, instead of the list
  // coming back short.
  auto closed = compute_rollup_jobs(jobs, nullptr, props);
  EXPECT_EQ(shown(closed[0].value), R"({"rollupUnavailable":true})");
  EXPECT_EQ(shown(closed[1].value), R"({"rollupUnavailable":true})");
}

}  // namespace
}  // namespace quorex::workspace
