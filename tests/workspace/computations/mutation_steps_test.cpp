#include "workspace/computations/mutation_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorex::workspace {
namespace {

const std::string kWorkspace = "c3000000-0000-4000-8000-000000000001";
const std::string kMember = "c3000000-0000-4000-8000-0000000000aa";

TEST(OptionIds, ParseInOrderInAnyCaseAndNameTheFirstBadText) {
  auto ids = parse_option_ids({"C3000000-0000-4000-8000-0000000000AA", kWorkspace});
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(ids->at(0).to_string(), kMember);
  EXPECT_EQ(ids->at(1).to_string(), kWorkspace);

  auto bad = parse_option_ids({kMember, "red", "blue"});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("Invalid option ID red: ")) << bad.error();
}

TEST(AtomicMutationLabels, ANullValueClearsAndTheFirstFailureStopsTheBatch) {
  std::vector<WorkspacePropertyValueMutation> mutations{
      {"rating", PropertyValue{}}, {"tags", std::nullopt}, {"calendar", PropertyValue{}}, {"x", std::nullopt}};
  std::vector<std::string> seen;
  auto step = [&](const WorkspacePropertyValueMutation& m, CellOperation op) -> Result<WorkspaceCellDelta> {
    seen.push_back(m.propertyId);
    if (m.propertyId == "calendar") return fail("calendar refused");
    return WorkspaceCellDelta{.propertyId = m.propertyId, .operation = op};
  };
  auto stopped = label_atomic_mutations(mutations, step);
  EXPECT_EQ(stopped.error(), "calendar refused");
  EXPECT_EQ(seen, (std::vector<std::string>{"rating", "tags", "calendar"}));

  mutations.resize(2);
  auto cells = label_atomic_mutations(mutations, step);
  ASSERT_TRUE(cells) << cells.error();
  EXPECT_EQ(cells->at(0).operation, CellOperation::Set);
  EXPECT_EQ(cells->at(1).operation, CellOperation::Clear);
}

}  // namespace
}  // namespace quorex::workspace
