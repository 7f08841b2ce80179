/*
 * Registers a Structured Folder through register_structured_folder and then tries a second one at
 * the same path. The fixture opens a store in the test home, and its profile helper lends the bare
 * connection, so seeding, registering and counting rows go through with_profile_store. The
 * operation row that both requests name is inserted before the first registration.
 */
#include "folder_store/bundle_registration.h"

#include <gtest/gtest.h>

#include "folder_store/folder_store.h"
#include "folder_store/registered_folders.h"
#include "support/home_env.h"

namespace quorex::folder_store {
namespace {

class BundleRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }
  template <class Fn>
  auto profile(Fn&& fn) {
    return with_profile_store(store, [&](ProfileStore& p) { return fn(p.connection); });
  }
  // Two fresh identifiers are drawn per call while the operation is shared, so two requests for
  // one path do not clash on those identifiers.
  StructuredFolderRegistration request(const std::string& path) {
    return {path, path, Uuid::random_v4(), Uuid::random_v4(), operation, 1'000};
  }
  // A failed query makes value() throw, so it cannot pass for a count of zero.
  std::int64_t count(const char* sql) {
    return profile([&](sqlite::Database& db) { return with_context(db.query_row<std::int64_t>(sql), "count"); })
        .map([](auto row) { return std::get<0>(row); })
        .value();
  }

  // Members are destroyed in reverse order, so store goes away while env still exists.
  testing::HomeEnv env;
  FolderStore store;
  Uuid operation = Uuid::random_v4();
};

TEST_F(BundleRegistrationTest, RegistersAPortableBindingAndRefusesAnOccupiedPath) {
  ASSERT_TRUE(profile([&](sqlite::Database& db) {
    return with_context(db.run("INSERT INTO folder_operations VALUES (?1, 'open-as-copy', 'switching', '{}', NULL,"
                               " NULL, 1, 1)",
                               operation.to_string()),
                        "seed");
  }));
  // Read after the seed, so the difference of one belongs to the registration alone.
  const auto before = read_profile_state(store).value().commit_revision;
  auto first = request("/data/copy");
  ASSERT_TRUE(profile([&](sqlite::Database& db) { return register_structured_folder(db, first); }));
  EXPECT_EQ(read_profile_state(store).value().commit_revision, before + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM folder_bindings WHERE authority_kind = 'structured-portable'"
                  " AND bundle_locator = '.quorex'"),
            1);

  auto second = request("/data/copy");
  auto refused = profile([&](sqlite::Database& db) { return register_structured_folder(db, second); });
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("failed to register Structured Folder binding"), std::string::npos);
  // The refused request leaves neither a folders row nor a raised revision behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM folders"), 1);
  EXPECT_EQ(read_profile_state(store).value().commit_revision, before + 1);
}

}  // namespace
}  // namespace quorex::folder_store
