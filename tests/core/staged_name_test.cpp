/*
 * Checks that a staged name can be parsed back into its target and kind, and that near misses are
 * refused.
 */
#include "core/staged_name.h"

#include <gtest/gtest.h>

namespace quorex {
namespace {

TEST(StagedName, ANameTheRuleMadeGivesBackItsTargetAndKind) {
  // The third target contains a marker like the one the rule adds, so parsing must not stop at the
  // first match.
  for (const char* target : {"notes.txt", ".hidden", "a.quorex-copy-b", "space name.zip"}) {
    const std::string name = staged_name(target, "replaced");
    auto parsed = parse_staged_name(name);
    ASSERT_TRUE(parsed) << name;
    EXPECT_EQ(parsed->target_name, target);
    EXPECT_EQ(parsed->kind, "replaced");
    // The same arguments give a new name each time.
    EXPECT_NE(staged_name(target, "replaced"), name);
  }
}

TEST(StagedName, OtherNamesAreNotStaged) {
  // After the plain name, each one breaks a single part: the UUID, the target, an empty kind, a
  // capital in the kind, the leading dot or the .tmp ending.
  for (const char* name : {"notes.txt", ".notes.txt.quorex-replace-1234.tmp", ".quorex-replace-0b9a8f52-5f2c-4c1e-9d6a-0a1b2c3d4e5f.tmp",
                           ".a.quorex--0b9a8f52-5f2c-4c1e-9d6a-0a1b2c3d4e5f.tmp", ".a.quorex-Replace-0b9a8f52-5f2c-4c1e-9d6a-0a1b2c3d4e5f.tmp",
                           "a.quorex-replace-0b9a8f52-5f2c-4c1e-9d6a-0a1b2c3d4e5f.tmp", ".a.quorex-replace-0b9a8f52-5f2c-4c1e-9d6a-0a1b2c3d4e5f"}) {
    EXPECT_FALSE(parse_staged_name(name)) << name;
  }
}

}  // namespace
}  // namespace quorex
