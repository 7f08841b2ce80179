/*
 * Checks the conversions between stored rows and workspace values without opening a database. Rows
 * are built by hand, run through the decoders, and compared as structs, single fields or JSON
 * text. The later tests go the other way and turn relation targets into rows that carry a display
 * snapshot. A target is identified by the row's own ids, while its snapshot supplies what is
 * displayed. Option rows and unknown scalar kinds decode leniently, but an unreadable relation
 * snapshot is an error.
 */
#include "folder_store/workspace_data/stored_values.h"

#include <gtest/gtest.h>

#include "folder_store/workspace_data/property_values.h"
#include "support/home_env.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;

const Uuid kMember = parse_uuid("30000000-0000-4000-8000-000000000001").value();
const Uuid kFolder = parse_uuid("60000000-0000-4000-8000-000000000001").value();
const Uuid kOption = parse_uuid("20000000-0000-4000-8000-000000000001").value();

structured::StructuredRelation relation(std::string snapshot) {
  return structured::StructuredRelation{.target_folder_id = kFolder,
                                        .target_member_id = kMember,
                                        .display_snapshot_json = std::move(snapshot)};
}

// Both arguments are pasted in unescaped, so they must hold no quote or backslash. The ids "other"
// and "x" match neither key of relation(), so a parsed target showing one of them took its
// identity from the snapshot instead of the row.
std::string snapshot(const std::string& workspace, const std::string& file) {
  return R"({"workspacePath":")" + workspace + R"(","fileId":"other","filePath":")" + file +
         R"(","filename":"a.txt","targetWorkspaceId":"x"})";
}

// A presentation that does not parse costs only the icon and color; id, label and order survive.
// An order of 5,000,000,000 does not fit in 32 bits and is clamped to 2147483647.
TEST(StoredValues, OptionRowsNeverFail) {
  testing::HomeEnv env;
  struct Case {
    std::optional<std::string> presentation;
    std::int64_t order;
    PropertyOption expected;
  };
  const std::string id = kOption.to_string();
  const Case cases[] = {
      {std::nullopt, 5'000'000'000, {id, "L", {}, {}, 2147483647}},
      {std::string("{"), 3, {id, "L", {}, {}, 3}},
      {std::string(R"({"icon":"star","color":{"kind":"theme","token":"red"}})"), 0,
       {id, "L", OptionColor(option_color::Theme{OptionThemeColor::Red}), std::string("star"), 0}},
  };
  for (const Case& c : cases) {
    structured::StructuredPropertyOption row{.option_id = kOption, .label = "L", .presentation_json = c.presentation,
                                             .display_order = c.order};
    EXPECT_EQ(option_row_to_property_option(row), c.expected) << c.presentation.value_or("none");
  }
}

// The kind names the column that is read, and an integer 3 comes out as the double 3.0. The
// unknown kind "blob" yields no scalar even though text_value is set, and the options are still
// returned.
TEST(StoredValues, ScalarRowsDecodeByKind) {
  testing::HomeEnv env;
  using Row = structured::StructuredScalarRow;
  struct Case {
    Row row;
    // Ends in a comma because the selectedOptions member is appended straight after it.
    std::string expected;  // besides the option
  };
  const Case cases[] = {
      {Row{.value_kind = "text", .text_value = "hi"}, R"("valueText":"hi",)"},
      {Row{.value_kind = "integer", .integer_value = 3}, R"("valueNumber":3.0,)"},
      {Row{.value_kind = "real", .real_value = 2.5}, R"("valueNumber":2.5,)"},
      {Row{.value_kind = "boolean", .boolean_value = false}, R"("valueBoolean":false,)"},
      {Row{.value_kind = "unix-ms", .unix_ms_value = 7, .include_time = true},
       R"("valueDate":7,"valueDateIncludeTime":true,)"},
      {Row{.value_kind = "unix-ms-range", .unix_ms_value = 7, .unix_ms_end_value = 9, .include_time = false},
       R"("valueDate":7,"valueDateEnd":9,"valueDateIncludeTime":false,)"},
      {Row{.value_kind = "blob", .text_value = "x"}, ""},
  };
  for (const Case& c : cases) {
    auto value = build_property_value(c.row, {kOption}, {});
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(testing::shown(*value), "{" + c.expected + R"("selectedOptions":[")" + kOption.to_string() + "\"]}")
        << c.row.value_kind;
  }
  auto integer = build_property_value(Row{.value_kind = "integer", .integer_value = 3}, {}, {});
  EXPECT_EQ(integer->valueNumber, 3.0);
  // With no row, options or relations the result is an empty value, not an error.
  EXPECT_EQ(testing::shown(build_property_value(std::nullopt, {}, {}).value()), "{}");
}

// A path is kept, in its original spelling, only if it resolves to something strictly below the
// workspace; otherwise filePath becomes empty and the target itself survives. "/w/./sub/../a.txt"
// resolves to "/w/a.txt" and stays, while "/w/../etc/passwd" leaves the root. Whole components are
// compared, so "/w2/a.txt" is not inside "/w". A workspace of "/w/.." keeps nothing here, although
// "/" does keep "/a.txt".
TEST(StoredValues, RelationTargetsTakeTheRowsKeysAndKeepOnlyPathsInsideTheirWorkspace) {
  testing::HomeEnv env;
  struct Case {
    std::string workspace;
    std::string file;
    std::string kept;
  };
  const Case cases[] = {
      {"/w", "/w/a.txt", "/w/a.txt"},
      {"/w/", "/w/sub/a.txt", "/w/sub/a.txt"},
      {"/w", "/w/./sub/../a.txt", "/w/./sub/../a.txt"},
      {"/w", "/etc/passwd", ""},
      {"/w", "/w/../etc/passwd", ""},
      {"/w", "/w2/a.txt", ""},
      {"/w", "/w", ""},
      {"/w", "w/a.txt", ""},
      {"", "/w/a.txt", ""},
      {"/w/..", "/etc/passwd", ""},
      {"/w/sub", "/w/sub/deeper/a.txt", "/w/sub/deeper/a.txt"},
      {"/w", "/w//a.txt", "/w//a.txt"},
      {"/w", "/w/", ""},
      {"/w/sub", "/w/subway/a.txt", ""},
      {"/", "/a.txt", "/a.txt"},
  };
  for (const Case& c : cases) {
    auto target = parse_relation_display_snapshot(relation(snapshot(c.workspace, c.file)));
    ASSERT_TRUE(target) << target.error();
    EXPECT_EQ(target->filePath, c.kept) << c.workspace << " " << c.file;
    EXPECT_EQ(target->fileId, kMember.to_string());
    EXPECT_EQ(target->targetWorkspaceId, kFolder.to_string());
    EXPECT_EQ(target->workspacePath, c.workspace);
  }
  // One unreadable snapshot fails the whole value, even after a readable one.
  auto broken = build_property_value(std::nullopt, {}, {relation(snapshot("/w", "/w/a")), relation("{")});
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("Invalid relation display snapshot: ")) << broken.error();
}

namespace relation_rows {

const std::string kWorkspace = "c3000000-0000-4000-8000-000000000001";
// Hides the Uuid of the same name in the enclosing namespace, since a RelationTarget carries its
// ids as text.
const std::string kMember = "c3000000-0000-4000-8000-0000000000aa";

RelationTarget target(std::optional<std::string> workspace_id, std::string file_id) {
  return RelationTarget{"/w", std::move(workspace_id), std::move(file_id), "/w/a.txt", "a.txt", false};
}

TEST(RelationRows, CarryTheTargetsIdsAndTheWholeTargetAsSnapshot) {
  auto rows = relation_target_rows({target(kWorkspace, kMember), target(kWorkspace, kMember)});
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 2u);  // duplicates are the caller's business
  EXPECT_EQ(rows->at(0).target_folder_id.to_string(), kWorkspace);
  EXPECT_EQ(rows->at(0).target_member_id.to_string(), kMember);
  EXPECT_EQ(rows->at(0).display_snapshot_json,
            R"({"workspacePath":"/w","targetWorkspaceId":")" + kWorkspace + R"(","fileId":")" + kMember +
                R"(","filePath":"/w/a.txt","filename":"a.txt","isDir":false})");
  EXPECT_FALSE(rows->at(0).pair_id);
}

// Each bad target follows a good one, so a single failure must discard the rows already built. The
// second case has two faults and shows that the workspace id is checked before the member id.
// Messages ending in a colon are followed by the parser's own reason, hence the prefix comparison.
TEST(RelationRows, RefuseTheFirstBadTargetWithItsReason) {
  struct Case {
    RelationTarget target;
    std::string message;
  };
  const Case cases[] = {
      {target(std::nullopt, kMember), "Relation target has no target Workspace ID"},
      {target(std::nullopt, "nope"), "Relation target has no target Workspace ID"},
      {target("w1", kMember), "Invalid target Workspace ID w1: "},
      {target(kWorkspace, "nope"), "Invalid relation target member ID nope: "},
  };
  for (const Case& c : cases) {
    auto rows = relation_target_rows({target(kWorkspace, kMember), c.target});
    ASSERT_FALSE(rows) << c.message;
    EXPECT_TRUE(rows.error().starts_with(c.message)) << rows.error();
  }
}

}  // namespace relation_rows

}  // namespace
}  // namespace quorex::workspace
