/*
 * Sets the availability of folders by path and reads back what was stored. After each call the
 * test looks at the profile's commit revision, and after a real change also at the availability
 * and time in the folder's current location row. Together these tell a write from a call that
 * succeeds without writing.
 */
#include "folder_store/folder_availability.h"

#include <gtest/gtest.h>

#include "folder_store/registered_folders.h"
#include "support/home_env.h"

namespace quorex::folder_store {
namespace {

using testing::register_folder;

class FolderAvailabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }
  // Expects exactly the row marked current for this folder; a failed read makes value() throw.
  std::tuple<std::string, std::int64_t> location(const std::string& id) {
    return with_profile_store(store, [&](ProfileStore& profile) {
             return with_context(profile.connection.query_row<std::string, std::int64_t>(
                                     "SELECT availability, last_observed_at_unix_ms FROM folder_locations"
                                     " WHERE folder_id = ?1 AND location_state = 'current'",
                                     id),
                                 "read");
           })
        .value();
  }
  std::uint64_t revision() { return read_profile_state(store).value().commit_revision; }

  testing::HomeEnv env;
  FolderStore store;
};

TEST_F(FolderAvailabilityTest, OnlyARealChangeIsWrittenAndRaisesTheRevisionOnce) {
  const std::string id = register_folder(store, "/gone/away");
  const auto before = revision();
  ASSERT_TRUE(set_folder_availability(store, "/gone/away", false, 50));
  EXPECT_EQ(location(id), std::make_tuple(std::string("unavailable"), std::int64_t{50}));
  EXPECT_EQ(revision(), before + 1);

  // The folder is already unavailable, so the newer time 60 is dropped as well. The next step
  // proves it: given time 5 it still finds 50, where a stored 60 would have remained as the later
  // time.
  ASSERT_TRUE(set_folder_availability(store, "/gone/away", false, 60));
  EXPECT_EQ(revision(), before + 1);

  ASSERT_TRUE(set_folder_availability(store, "/gone/away", true, 5));  // the time never goes back
  EXPECT_EQ(location(id), std::make_tuple(std::string("available"), std::int64_t{50}));
  EXPECT_EQ(revision(), before + 2);

  // An unregistered path is a success without a write, not an error.
  ASSERT_TRUE(set_folder_availability(store, "/never/known", false, 70));
  EXPECT_EQ(revision(), before + 2);
  // 2^63 is one more than the largest signed 64-bit integer, which is the widest that SQLite
  // stores.
  auto late = set_folder_availability(store, "/gone/away", false, std::uint64_t{1} << 63);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), "invalid profile store: Folder availability timestamp exceeds SQLite range");
}

}  // namespace
}  // namespace quorex::folder_store
