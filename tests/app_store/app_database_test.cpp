/*
 * Drives creation and opening of app.db against real files in temporary folders. Creation must
 * start from a free path, build missing parent folders, and hand back a connection to a finished
 * database. Opening must accept only that finished state and refuse anything else without changing
 * what is on disk. Each refusal case first damages a good database through a plain SQLite
 * connection, then checks the exact start of the error text, so rewording a message in the store
 * breaks these tests.
 */
#include "app_store/app_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace quorex::app_store {
namespace {

namespace fs = std::filesystem;

using Objects = std::vector<std::tuple<std::string, std::string>>;

// The filter drops the objects SQLite makes for itself, such as automatic indexes, and the sort
// gives the comparison a fixed order.
Objects schema_objects(sqlite::Database& db) {
  auto rows = db.query_rows<std::string, std::string>(
      "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
  return rows.value();
}

// Goes through a plain SQLite connection rather than open_app_db, which would refuse the file once
// it is damaged. It returns void because ASSERT_TRUE needs that, and a failed assertion ends this
// helper but not its caller.
void run_sql(const fs::path& path, const std::string& sql) {
  auto db = sqlite::Database::open(path, {.create = true}).value();
  auto done = db.execute(sql);
  ASSERT_TRUE(done) << done.error().message;
}

class AppDatabase : public ::testing::Test {
 protected:
  // Must stay declared before path, whose initializer calls dir.path().
  testing::TempDir dir;
  fs::path path = dir.path() / "home" / "data" / "app.db";

  void create() { ASSERT_TRUE(create_app_db(path)); }
  // Folds both outcomes into one string, so a test can compare with "<opened>" and see the real
  // error when it differs.
  std::string open_failure() {
    auto opened = open_app_db(path);
    return opened ? "<opened>" : opened.error();
  }
};

// The inner block ends the first connection before the file is opened a second time. The parent
// folders "home/data" do not exist beforehand, so this also covers their creation.
TEST_F(AppDatabase, CreatesAVerifiedDatabaseThatOpensAgain) {
  {
    auto created = create_app_db(path);
    ASSERT_TRUE(created) << created.error();
    sqlite::Database& db = *created;
    EXPECT_EQ(db.application_id().value(), sqlite::application_id_from_tag("QXAD"));
    EXPECT_EQ(db.user_version().value(), 1);
    EXPECT_EQ(db.journal_mode().value(), "wal");
    // SQLite keeps foreign key enforcement per connection, not in the file, so it has to be
    // switched on for the connection that is handed out. WAL mode, in contrast, is stored in the
    // file.
    EXPECT_TRUE(db.foreign_keys().value());
    EXPECT_EQ(schema_objects(db), (Objects{{"table", "__quorex_maintenance_progress"},
                                           {"table", "__quorex_migration_history"},
                                           {"table", "__quorex_schema_state"},
                                           {"table", "dock_arrangement"},
                                           {"table", "layouts"},
                                           {"table", "work_environment_state"}}));
    auto state =
        db.query_rows<std::int64_t, std::int64_t>("SELECT singleton, schema_version FROM __quorex_schema_state");
    EXPECT_EQ(state.value(), (std::vector<std::tuple<std::int64_t, std::int64_t>>{{1, 1}}));
    // STRICT makes SQLite enforce the declared column types. The count must be 3, one for each
    // table named in the list.
    auto strict = db.query_row<std::int64_t>(
        "SELECT count(*) FROM pragma_table_list WHERE strict = 1 AND name IN"
        " ('layouts', 'work_environment_state', 'dock_arrangement')");
    EXPECT_EQ(std::get<0>(strict.value()), 3);
  }
  EXPECT_EQ(open_failure(), "<opened>");
}

TEST_F(AppDatabase, OpenOrCreateCreatesMissingFoldersThenKeepsTheFile) {
  {
    auto db = open_or_create_app_db(path);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->execute("INSERT INTO dock_arrangement VALUES (1, 'kept')"));
  }
  auto again = open_or_create_app_db(path);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(std::get<0>(again->query_row<std::string>("SELECT snapshot_json FROM dock_arrangement").value()), "kept");
}

// Covers an ordinary file first, then a dangling link. exists() follows links and reports such a
// link as absent, and creating through it would make nowhere.db, so a plain existence test is not
// enough to guard creation.
TEST_F(AppDatabase, CreateNeverTakesOverWhatIsAtThePath) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "user data";
  auto over_file = create_app_db(path);
  ASSERT_FALSE(over_file);
  EXPECT_EQ(over_file.error(), "app.db already exists at " + path.string());
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "user data");

  fs::remove(path);
  fs::create_symlink(dir.path() / "nowhere.db", path);
  EXPECT_FALSE(create_app_db(path));
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.db"));
}

TEST_F(AppDatabase, OpenRefusesWhatIsNotACurrentAppDbAndLeavesIt) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string message;
  };
  // A file of zero bytes is a valid empty SQLite database whose application ID and user version
  // are both 0. Its message names the application ID, so that check comes before the version
  // check. The later cases each change one mark of a good database and leave the others current.
  const std::vector<Case> cases = {
      {"missing", [](const fs::path&) {}, "app.db does not exist at "},
      {"directory", [](const fs::path& p) { fs::create_directories(p); }, "app.db does not exist at "},
      {"empty file", [](const fs::path& p) { std::ofstream{p}; }, "app.db application ID 0 is not current"},
      {"other application",
       [](const fs::path& p) {
         ASSERT_TRUE(create_app_db(p));
         run_sql(p, "PRAGMA application_id = 1363497036");
       },
       "app.db application ID 1363497036 is not current"},
      {"user version 2",
       [](const fs::path& p) {
         ASSERT_TRUE(create_app_db(p));
         run_sql(p, "PRAGMA user_version = 2");
       },
       "app.db schema version 2 is not current (1)"},
      {"checkpoint row missing",
       [](const fs::path& p) {
         ASSERT_TRUE(create_app_db(p));
         run_sql(p, "DELETE FROM __quorex_schema_state");
       },
       "Failed to read app.db schema checkpoint: query returned no rows"},
      {"checkpoint 2",
       [](const fs::path& p) {
         ASSERT_TRUE(create_app_db(p));
         run_sql(p, "UPDATE __quorex_schema_state SET schema_version = 2");
       },
       "app.db schema checkpoint 2 is not current"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir case_dir;
    fs::path p = case_dir.path() / "app.db";
    c.make(p);
    // For the "missing" case this is false and must still be false afterwards: a refused open may
    // not leave a new empty database behind.
    const bool existed = fs::exists(p);
    auto opened = open_app_db(p);
    ASSERT_FALSE(opened);
    // rfind with position 0 matches only at the start, which makes this a prefix test. The first
    // two messages go on with the path, which differs on each run.
    EXPECT_EQ(opened.error().rfind(c.message, 0), 0u) << opened.error();
    EXPECT_EQ(fs::exists(p), existed);
  }
}

TEST_F(AppDatabase, CreateOverADirectoryIsRefused) {
  fs::create_directories(path);
  auto created = create_app_db(path);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "app.db already exists at " + path.string());
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(AppDatabase, CreationThatFailsHalfwayLeavesNoFiles) {
  fs::create_directories(path.parent_path());
  // Lives outside the limited block so the result can be checked after the limit is gone. The
  // placeholder error is there because a Result has to hold something from the start.
  Result<sqlite::Database> created = fail("not run");
  {
    // 4096 bytes is too little for the whole schema, so creation fails after it has begun writing.
    testing::FileSizeLimit limit(4096);
    created = create_app_db(path);
  }
  ASSERT_FALSE(created);
  // The empty suffix is the database itself; the other two are the side files SQLite keeps next to
  // a database in WAL mode.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
  }
  // A leftover main file would make this second attempt fail with "already exists", so success
  // shows that the path is free again.
  auto retried = create_app_db(path);
  EXPECT_TRUE(retried) << retried.error();
}

}  // namespace
}  // namespace quorex::app_store
