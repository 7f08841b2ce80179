#include "lib/home_claim.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/durable_file.h"
#include "core/staged_name.h"
#include "services/file_ops/bulk_rename_journal.h"
#include "support/kill_mid_write.h"
#include "startup_updates/jobs/hard_profile_reset.h"
#include "support/home_env.h"

namespace quorex::lib {
namespace {

namespace fs = std::filesystem;
using services::file_ops::BulkRenameJournal;
using services::file_ops::BulkRenameJournalState;

TEST(ClaimQuorexHome, AMissingRuntimeFolderStillSettlesInterruptedRenamesAndKeepsTheHomeToOneInstance) {
  testing::HomeEnv env;
  ASSERT_FALSE(fs::exists(std::getenv("XDG_RUNTIME_DIR")));
  // A bulk rename killed after it moved an item to its hidden name.
  const fs::path folder = env.root() / "files";
  fs::create_directories(folder);
  const fs::path staged = folder / ".quorex-bulk-rename-0b7e3c1a";
  std::ofstream(staged) << "a";
  struct stat info {};
  ASSERT_EQ(::stat(staged.c_str(), &info), 0);
  BulkRenameJournal journal{BulkRenameJournalState::pending,
                            {{folder / "a.txt", staged, folder / "b.txt", std::nullopt, info.st_dev, info.st_ino}}};
  ASSERT_TRUE(services::file_ops::write_bulk_rename_journal(env.home() / "recovery" / "bulk-rename" / "run.journal",
                                                            journal));

  auto first = claim_quorex_home(env.home(), {"quorex"}, nullptr);
  EXPECT_EQ(first.outcome, HomeClaim::Outcome::Owner);
  EXPECT_NE(first.instance, nullptr);
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
  EXPECT_FALSE(fs::exists(staged));
  // The start-up reset of a home without a profile, and a reset asked for later, keep the lock.
  ASSERT_TRUE(startup_updates::jobs::hard_profile_reset_job({env.home(), {}}));
  ASSERT_TRUE(startup_updates::jobs::hard_reset_profile(env.home(), {}));

  // A start that looks for the first in another runtime folder cannot reach it: the home's
  // own lock keeps it out.
  const fs::path other_runtime = env.root() / "other-runtime";
  fs::create_directories(other_runtime);
  ::setenv("XDG_RUNTIME_DIR", other_runtime.c_str(), 1);
  auto second = claim_quorex_home(env.home(), {"quorex"}, nullptr);
  EXPECT_EQ(second.outcome, HomeClaim::Outcome::InUse);
  EXPECT_EQ(second.instance, nullptr);
}

// Each file the program keeps in its home, written through a synced staged sibling and killed
// mid-write: the next start removes the staged name and keeps the file whole.
TEST(ClaimQuorexHome, AStartRemovesTheStagedFilesAKilledWriterLeftInTheHome) {
  testing::HomeEnv env;
  const std::string old_text = "old";
  const std::string new_text(64 << 20, 'n');
  for (const char* file : {"state/session.json", "config.toml", "profile.json", "recovery/bulk-rename/run.journal",
                           "data/plugins-state/demo.json"}) {
    SCOPED_TRACE(file);
    const fs::path target = env.home() / file;
    fs::create_directories(target.parent_path());
    std::ofstream(target) << old_text;
    const bool caught = quorex::testing::kill_while_writing_below(target.parent_path(), [&] {
      (void)write_file_durably(target, new_text, staged_name(target.filename().native(), "write"));
    });
    EXPECT_TRUE(caught);
    {
      auto claim = claim_quorex_home(env.home(), {"quorex"}, nullptr);
      EXPECT_EQ(claim.outcome, HomeClaim::Outcome::Owner);
    }
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
      EXPECT_FALSE(parse_staged_name(entry.path().filename().native())) << entry.path();
    }
    std::ifstream in(target, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(now == old_text || now == new_text) << now.size();
  }
}

}  // namespace
}  // namespace quorex::lib
