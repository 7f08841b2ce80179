/*
 * Gives each test its own new app.db behind an AppDbState, so commits, reads and raw SQL all share
 * one locked connection.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app_store/app_database.h"
#include "app_store/app_db_state.h"
#include "app_store/layout_record.h"
#include "support/temp_dir.h"

namespace quorex::testing {

// A fresh app.db in a temporary folder, held by an AppDbState as the start-up registers it.
class AppDbFixture : public ::testing::Test {
 protected:
  AppDbFixture() {
    auto db = app_store::create_app_db(db_path);
    if (!db) ADD_FAILURE() << db.error();
    state = std::make_shared<app_store::AppDbState>(std::move(db).value());
  }

  // Runs SQL on the managed connection.
  void run_sql(const std::string& sql) {
    // Converts the SQLite error to the plain text that a Status carries.
    auto done = state->with_connection([&](sqlite::Database& db) -> Status {
      auto ran = db.execute(sql);
      if (!ran) return fail(ran.error().message);
      return {};
    });
    ASSERT_TRUE(done) << done.error();
  }

  // Declaration order matters: db_path is built from dir, and state is destroyed first, before the
  // folder that holds its file.
  TempDir dir;
  std::filesystem::path db_path = dir.path() / "data" / "app.db";
  std::shared_ptr<app_store::AppDbState> state;
};

// Uses created for both time columns, which meets the table's rule that an update may not be
// earlier than the creation.
inline app_store::LayoutRecord layout(std::string id, std::int64_t created, std::string snapshot = "{\"tabs\":[]}",
                                      std::optional<std::string> icon = std::nullopt) {
  return {std::move(id), "Name", std::move(icon), std::nullopt, created, created, std::move(snapshot)};
}

}  // namespace quorex::testing
