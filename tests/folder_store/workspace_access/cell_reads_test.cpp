/*
 * Exercises read_workspace_cells end to end: answers for stored, formula and rollup cells, and
 * what happens when the workspace changes during a read. Each test gets two bundles, the second
 * unregistered, so a test that needs the rollups to resolve registers it first. Changes are
 * injected through a probe whose hook runs between the read and its check; the hook commits
 * through the runtime's writer or records a change, and the probe counts the restarts that follow.
 */
#include "folder_store/workspace_access/cell_reads.h"

#include <gtest/gtest.h>

#include "folder_store/workspace_access/bundle_access_fixture.h"
#include "formula/engine/workspace_support.h"

namespace quorex::folder_store {
namespace {

namespace structured = folder_store::structured;
using testing::shown;
using workspace::PropertyConfig;
using workspace::WorkspaceCellKey;
using workspace::WorkspaceCellRequest;

// a.txt titled "v0" and related to t.txt of a second bundle; b.txt without values. A formula
// over the title, a names rollup and a count-related rollup over the relation.
class CellReads : public testing::BundleAccessTest {
 protected:
  Uuid title, shout, links, names, count, a, b, t;
  workspace::WorkspaceDescriptor other;
  sqlite::Database other_db;

  void SetUp() override {
    BundleAccessTest::SetUp();
    other_db = other_bundle("other", other, false);
    auto made = structured::commit_structured_mutation(
        other_db, structured::mutation::EnsureMember{.relative_path = "t.txt", .basename = "t.txt"});
    ASSERT_TRUE(made && made->member_id);
    t = *made->member_id;

    title = property("Title", PropertyType::Text);
    PropertyConfig formula;
    // The formula names the title by its id, so the title property has to exist first.
    formula.formula = formula::testing::definition("prop(\"" + title.to_string() + "\") + \"!\"");
    shout = property("Shout", PropertyType::Formula, formula);
    PropertyConfig relation;
    relation.targetWorkspaceId = other.workspaceId;
    links = property("Links", PropertyType::Relation, relation);
    PropertyConfig show;
    show.rollupRelationPropertyId = links.to_string();
    show.rollupCalculation = "show-values";
    names = property("Names", PropertyType::Rollup, show);
    show.rollupCalculation = "count-related";
    count = property("Count", PropertyType::Rollup, show);
    a = member("a.txt");
    b = member("b.txt");
    set(a, title, std::string("v0"));
    relate(a, links, {{other.rootPath, other.workspaceId, t.to_string(), other.rootPath + "/t.txt", "t.txt", false}});
  }

  WorkspaceCellRequest request(std::vector<WorkspaceCellKey> cells) {
    // 77 only has to be recognisable: the first test expects it back as requestRevision.
    return {descriptor.workspaceId, std::move(cells), workspace::WorkspaceCellDemand::Overscan, 77};
  }
  WorkspaceCellKey cell(const Uuid& file, const Uuid& property) { return {file.to_string(), property.to_string()}; }

  std::shared_ptr<WorkspaceRuntime> runtime() {
    return acquire_workspace_runtime_by_id(*access, descriptor.workspaceId).value();
  }

  // One writer commit through the runtime, as a value write makes it.
  void write_title(const std::string& text) {
    auto done = with_runtime_writer(
        *runtime(), WorkspaceChangeKind::Catalog,
        [&](sqlite::Database& connection, const WorkspaceDescriptor&) -> Status {
          auto commit = structured::commit_structured_mutation(
              connection, structured::mutation::SetCell{.member_id = a, .property_id = title, .value = text});
          if (!commit) return fail("commit failed");
          return {};
        });
    ASSERT_TRUE(done) << done.error();
  }

  // The cell's path below the root (answers carry it absolute; none for no member), then its value.
  std::string value(const workspace::WorkspaceCellValue& cell) const {
    // The slash keeps a sibling such as /w/ab from passing as a path below /w/a.
    const std::string prefix = descriptor.rootPath + "/";
    // An unknown member leaves a leading space, so its cell shows as " none", against "b.txt none"
    // for a known member without a value.
    if (cell.filePath.empty()) return " " + shown(cell.value);
    if (!cell.filePath.starts_with(prefix)) return "not under the root: " + cell.filePath;
    return cell.filePath.substr(prefix.size()) + " " + shown(cell.value);
  }
};

TEST_F(CellReads, AnswersEveryCellWithStoredAndDerivedValuesAgainstOneSnapshot) {
  known[other.workspaceId] = other;
  const std::string nobody = Uuid::random_v4().to_string();
  // The formula comes before its input and the title is asked for twice: the answers must keep the
  // order and the number of the request, duplicates included.
  auto answer = read_workspace_cells(*access, request({cell(a, shout),
                                                       cell(a, title),
                                                       cell(a, names),
                                                       cell(a, count),
                                                       cell(b, title),
                                                       {nobody, title.to_string()},
                                                       cell(a, title)}));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->version, 1u);
  EXPECT_EQ(answer->workspaceId, descriptor.workspaceId);
  EXPECT_EQ(answer->requestRevision, 77u);
  auto revisions = read_workspace_revisions(*runtime()).value();
  EXPECT_EQ(answer->schemaRevision, revisions.schema);
  EXPECT_EQ(answer->catalogRevision, revisions.catalog);
  ASSERT_EQ(answer->cells.size(), 7u);
  ASSERT_TRUE(answer->cells[0].value && answer->cells[0].value->formulaResult);
  EXPECT_EQ(answer->cells[0].value->valueText, "v0!");
  EXPECT_EQ(value(answer->cells[1]), R"(a.txt {"valueText":"v0"})");
  EXPECT_EQ(value(answer->cells[2]), R"(a.txt {"rollupValues":["t.txt"]})");
  EXPECT_EQ(value(answer->cells[3]), R"(a.txt {"valueNumber":1.0})");
  EXPECT_EQ(value(answer->cells[4]), "b.txt none");
  // A member that does not exist gets an empty cell and does not fail the request.
  EXPECT_EQ(value(answer->cells[5]), " none");
  EXPECT_EQ(value(answer->cells[6]), value(answer->cells[1]));

  // A formula whose input the request lacks reads it on its own.
  auto alone = read_workspace_cells(*access, request({cell(a, shout)}));
  ASSERT_TRUE(alone) << alone.error();
  ASSERT_EQ(alone->cells.size(), 1u);
  ASSERT_TRUE(alone->cells[0].value);
  EXPECT_EQ(alone->cells[0].value->valueText, "v0!");

  // No cells still means a real answer with the current revisions, unlike an unregistered
  // workspace, which is an error.
  auto empty = read_workspace_cells(*access, request({}));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->cells.empty());
  EXPECT_EQ(empty->catalogRevision, revisions.catalog);

  auto unknown = read_workspace_cells(*access, {"nowhere", {}, {}, 1});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Workspace 'nowhere' is not registered");
}

TEST_F(CellReads, ARollupIntoAWorkspaceThatIsGoneAnswersUnavailable) {
  // The second bundle exists on disk but is not registered in this test, which is all that makes
  // it gone. The request still succeeds, and the stored title beside the rollups is unaffected.
  auto answer = read_workspace_cells(*access, request({cell(a, names), cell(a, title), cell(a, count)}));
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(answer->cells.size(), 3u);
  EXPECT_EQ(value(answer->cells[0]), R"(a.txt {"rollupUnavailable":true})");
  EXPECT_EQ(value(answer->cells[1]), R"(a.txt {"valueText":"v0"})");
  // Its targets are not counted either: they are not found.
  EXPECT_EQ(value(answer->cells[2]), R"(a.txt {"rollupUnavailable":true})");
}

TEST_F(CellReads, AChangeBetweenReadAndCheckRestartsOnlyForPropertiesAndCatalog) {
  struct Case {
    WorkspaceChangeKind kind;
    std::uint32_t restarts;
    std::string title;
  };
  // Only the Catalog case writes a new title, so its repeated read sees "v1". Properties is
  // recorded without a write, so it costs one restart and reads "v0" again. Schema and Notes must
  // not cost a restart.
  const Case cases[] = {{WorkspaceChangeKind::Catalog, 1, "v1"},
                        {WorkspaceChangeKind::Properties, 1, "v0"},
                        {WorkspaceChangeKind::Schema, 0, "v0"},
                        {WorkspaceChangeKind::Notes, 0, "v0"}};
  for (const Case& c : cases) {
    set(a, title, std::string("v0"));
    CellReadProbe probe;
    bool changed = false;
    probe.before_check = [&] {
      // exchange returns the old value: false on the first call, which goes on to make the change,
      // and true after a restart, which returns here. Without it every attempt would be disturbed.
      if (std::exchange(changed, true)) return;
      if (c.kind == WorkspaceChangeKind::Catalog) {
        write_title("v1");
      } else {
        ASSERT_TRUE(record_workspace_change(*runtime(), c.kind));
      }
    };
    auto answer = read_workspace_cells(*access, request({cell(a, title), cell(a, shout)}), &probe);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(probe.restarts, c.restarts) << static_cast<int>(c.kind);
    ASSERT_TRUE(answer->cells[0].value && answer->cells[1].value);
    EXPECT_EQ(answer->cells[0].value->valueText, c.title);
    // Title and formula must come from the same read; "v0" beside "v1!" would be a mix of two.
    EXPECT_EQ(answer->cells[1].value->valueText, c.title + "!");
    auto revisions = read_workspace_revisions(*runtime()).value();
    // Holds after a restart because the accepted read began after the change, and for Schema and
    // Notes because they leave the catalog revision alone.
    EXPECT_EQ(answer->catalogRevision, revisions.catalog);
  }
}

TEST_F(CellReads, AWriterCommittingBeforeEveryCheckCannotStarveTheRead) {
  CellReadProbe probe;
  int commits = 0;
  probe.before_check = [&] { write_title("v" + std::to_string(++commits)); };
  auto answer = read_workspace_cells(*access, request({cell(a, shout), cell(a, title)}), &probe);
  ASSERT_TRUE(answer) << answer.error();
  // Attempt 1 reads v0 and the hook commits v1, attempt 2 reads v1 and the hook commits v2, and so
  // on; each attempt but the last restarts. With one hook call per attempt, eight commits mean
  // eight attempts and seven restarts.
  EXPECT_EQ(probe.restarts, kCellReadAttempts - 1);
  // The last attempt read under "writer" after the seventh commit; the eighth came after it.
  EXPECT_EQ(commits, 8);
  ASSERT_TRUE(answer->cells[0].value && answer->cells[1].value);
  EXPECT_EQ(answer->cells[1].value->valueText, "v7");
  EXPECT_EQ(answer->cells[0].value->valueText, "v7!");
  // The answer carries the revision its cells were read at, that of v7, and not the newer one left
  // by the eighth commit.
  EXPECT_LT(answer->catalogRevision, read_workspace_revisions(*runtime()).value().catalog);
}

}  // namespace
}  // namespace quorex::folder_store
