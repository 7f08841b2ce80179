/*
 * Checks that the dock arrangement is kept as opaque text in a single row: each save replaces the
 * last, and nothing parses the content.
 */
#include "app_store/dock_arrangement.h"

#include <gtest/gtest.h>

#include "app_store/app_store_fixture.h"

namespace quorex::app_store {
namespace {

using DockArrangement = testing::AppDbFixture;

TEST_F(DockArrangement, TextRoundTripsUnchangedInOneRow) {
  EXPECT_EQ(get_dock_arrangement(*state).value(), std::nullopt);
  ASSERT_TRUE(set_dock_arrangement(*state, R"({"version":9,"left":[]})"));
  // Quotes, a comment mark, a line break and non-ASCII bytes would break a statement built by
  // joining strings.
  const std::string second = "not JSON at all: ' \"; DROP TABLE layouts; --\n\xe2\x9c\x93";
  ASSERT_TRUE(set_dock_arrangement(*state, second));
  EXPECT_EQ(get_dock_arrangement(*state).value(), second);
  auto rows = state->with_connection([](sqlite::Database& db) -> Result<std::int64_t> {
    return std::get<0>(db.query_row<std::int64_t>("SELECT count(*) FROM dock_arrangement").value());
  });
  EXPECT_EQ(rows.value(), 1);
}

TEST_F(DockArrangement, EmptyTextIsRefusedAndTheOldOneStays) {
  ASSERT_TRUE(set_dock_arrangement(*state, "{}"));
  auto saved = set_dock_arrangement(*state, "");
  ASSERT_FALSE(saved);
  // The refusal comes from the table's CHECK constraint, so the text after the prefix is SQLite's
  // own.
  EXPECT_EQ(saved.error().rfind("Failed to save Dock Arrangement: CHECK constraint failed", 0), 0u) << saved.error();
  EXPECT_EQ(get_dock_arrangement(*state).value(), "{}");
}

}  // namespace
}  // namespace quorex::app_store
