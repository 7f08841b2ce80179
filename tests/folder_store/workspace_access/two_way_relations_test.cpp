// A two-way Relation change across two bundles, each written under its own runtime's writer.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/workspace_access/relation_writers.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/workspace_data/bundle_values.h"
#include "folder_store/workspace_data/value_reads.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using workspace::PropertyType;
using workspace::RelationTarget;

// This fixture's bundle is the source; a second portable bundle in `other` holds the
// counterpart property.
class TwoWayRelations : public testing::BundleValuesTest {
 protected:
  // Builds both bundles with one relation property each, "links" here and "back" in the other,
  // then an access object that can resolve and open just these two.
  void SetUp() override {
    BundleValuesTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"b.txt", "c.txt"}) {
      fs::create_directories(other);
      std::ofstream(other / name) << name;
    }
    auto bundle = testing::make_portable_bundle(other, env.root() / ".stage-other");
    ASSERT_TRUE(bundle) << bundle.error();
    // The fixture keeps this connection for its own setup and checks; the runtimes open separate
    // ones through the steps below.
    other_db = std::move(*bundle);
    other_descriptor = {Uuid::random_v4().to_string(), other.native(), "portable", (other / ".quorex").native()};
    // Read from the bundle itself, since the id in other_descriptor is a random one made for this
    // test. Relation targets carry the folder id.
    other_folder = std::get<0>(other_db.query_row<std::string>("SELECT folder_id FROM workspace_state").value());

    file("a.txt");
    links = property("links", PropertyType::Relation);
    a = member("a.txt");
    back = Uuid::random_v4();
    auto made = structured::commit_structured_mutation(
        other_db, structured::mutation::CreateProperty{.property_id = back, .name = "back", .display_name = "Back",
                                                       .kind = PropertyType::Relation});
    ASSERT_TRUE(made) << made.error();
    b = other_member("b.txt");
    c = other_member("c.txt");

    // The resolvers stand in for a registry. An unknown path or id gives an empty optional, which
    // means "not registered" and is not an error.
    access = std::make_shared<WorkspaceAccess>(
        WorkspaceAccess::StoreParts{},
        WorkspaceStoreCallbacks{
            .resolve_workspace_path = [this](const std::string& p) -> Result<std::optional<WorkspaceDescriptor>> {
              if (p == descriptor.rootPath) return descriptor;
              if (p == other_descriptor.rootPath) return other_descriptor;
              return std::optional<WorkspaceDescriptor>();
            },
            .resolve_workspace_id = [this](const std::string& id) -> Result<std::optional<WorkspaceDescriptor>> {
              if (id == descriptor.workspaceId) return descriptor;
              if (id == other_descriptor.workspaceId) return other_descriptor;
              return std::optional<WorkspaceDescriptor>();
            },
            .build_open_snapshot = nullptr},
        [](const std::string&) {
          return WorkspaceConnectionSteps{
              .open = [](const WorkspaceDescriptor& d) -> Result<sqlite::Database> {
                // Opens a new connection from the descriptor's storage root, so what a test reads
                // through db or other_db has really been committed by the runtime.
                auto opened = structured::open_structured_folder_database(d.storageRoot);
                if (!opened) return fail(structured::structured_error_text(opened.error()));
                return std::move(opened->bundle.connection);
              },
              .prepare = [](const WorkspaceDescriptor&, sqlite::Database&) -> Status { return {}; }};
        });
  }

  Uuid other_member(const std::string& name) {
    auto done = structured::commit_structured_mutation(
        other_db, structured::mutation::EnsureMember{.relative_path = name, .basename = name});
    EXPECT_TRUE(done) << done.error();
    // Gives a default Uuid when the commit failed, after the expectation above has recorded the
    // failure.
    return done && done->member_id ? *done->member_id : Uuid{};
  }
  RelationTarget other_target(const Uuid& id, const std::string& name) {
    return {other.native(), other_folder, id.to_string(), (other / name).native(), name, false};
  }
  // Lists the file names a relation cell points to, read through the given connection. A failed
  // read is recorded and then treated as an empty cell.
  std::vector<std::string> names(sqlite::Database& on, const Uuid& member_id, const Uuid& property_id) {
    auto targets = workspace::list_cell_relation_targets(on, member_id.to_string(), property_id.to_string());
    EXPECT_TRUE(targets) << targets.error();
    std::vector<std::string> found;
    for (const auto& t : targets.value_or(std::vector<RelationTarget>{})) found.push_back(t.filename);
    return found;
  }
  // Describes the change from a.txt's side: its folder, path, name and property, then the other
  // folder and its property, and last a.txt as the target that the counterpart cells will hold.
  // The old and new targets are passed separately by each test.
  TwoWayRelationChange change() {
    return {content.native(), (content / "a.txt").native(), "a.txt", links.to_string(), other.native(),
            back.to_string(), target(a, "a.txt")};
  }

  fs::path other = env.root() / "other";
  sqlite::Database other_db;
  WorkspaceDescriptor other_descriptor;
  std::string other_folder;
  // Its callbacks capture the fixture and read the two descriptors. Declared after
  // other_descriptor, this pointer is released before it.
  std::shared_ptr<WorkspaceAccess> access;
  Uuid links, back, a, b, c;
};

TEST_F(TwoWayRelations, BothSidesChangeTogether) {
  // The empty list holds the targets before the change and the last argument those after it, so
  // b.txt is a pure addition.
  auto done = set_two_way_file_relations(*access, change(), {}, {other_target(b, "b.txt")});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->counterparts.size(), 1u);
  EXPECT_EQ(names(db, a, links), std::vector<std::string>{"b.txt"});
  // Only the a.txt side was named in the change; the link back from b.txt is written by the same
  // call.
  EXPECT_EQ(names(other_db, b, back), std::vector<std::string>{"a.txt"});
}

TEST_F(TwoWayRelations, AFailingSecondSideLeavesBothSidesAsBefore) {
  ASSERT_TRUE(set_two_way_file_relations(*access, change(), {}, {other_target(b, "b.txt")}));
  // The trigger is stored in this bundle's schema, so it also fires on the runtime's own
  // connection. It blocks new relation rows on the a.txt side only, and the other bundle can still
  // be written.
  ASSERT_TRUE(db.execute("CREATE TRIGGER refuse_links BEFORE INSERT ON relations "
                         "BEGIN SELECT RAISE(ABORT, 'links refused'); END"));
  auto failed =
      set_two_way_file_relations(*access, change(), {other_target(b, "b.txt")}, {other_target(c, "c.txt")});
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("links refused"), std::string::npos) << failed.error();
  // The error carries the trigger's message but says nothing of a reciprocal repair, in line with
  // the checks below that the other side is back as it was.
  EXPECT_EQ(failed.error().find("reciprocal repair"), std::string::npos) << failed.error();
  EXPECT_EQ(names(db, a, links), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(names(other_db, b, back), std::vector<std::string>{"a.txt"});
  // Moving the link from b.txt to c.txt would have added a row here, so an empty cell shows that
  // no half of the change remains.
  EXPECT_EQ(names(other_db, c, back), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorex::folder_store
