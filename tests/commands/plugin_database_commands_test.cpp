/*
 * Drives the plug-in database commands through the test app against a fresh SQLite store and
 * compares the shown answers, mostly word for word. A statement goes either as the interface's
 * own, with the store's host token, or for a plug-in, with its id and no token, and the two have
 * different reach. A transaction is tied to the token that begin returns, which later statements
 * and finish pass back. Where a test needs a short limit or a broken state it changes the
 * connection under the store's lock, and it closes windows by detaching them from the event hub.
 * Order counts within a test, since row numbers and change counts carry over from one statement to
 * the next.
 */
#include "commands/plugin_database_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "shell/events.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::shown;
using testing::TestApp;
using json = nlohmann::json;

// The answer while a transaction is open and the caller gives no token or a different one.
const std::string kOwned = "error: invalid plugin store: plugin database is owned by another transaction";
// The answer to a token when no transaction is open, whether the token was once valid or never
// was.
const std::string kInactive = "error: invalid plugin store: plugin database transaction is no longer active";
// The answer to every command after a rollback has failed; it comes before any look at the owner.
const std::string kPoisoned =
    "error: invalid plugin store: plugin database transaction state is poisoned; restart Quorex to recover";

// A window's event channel that drops what it is sent. Tests need it for its identity alone, as
// detach takes the pointer that was attached.
class Connection final : public shell::EventConnection {
 public:
  void send(std::shared_ptr<const std::string>) override {}
};

// Each test gets its own database file with one table, t, whose column v has no declared type and
// so keeps values as they were bound.
class PluginDatabaseCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = plugin_store::create_plugin_store(dir_.path() / "plugins.db");
    ASSERT_TRUE(created) << created.error().message();
    // Shared with the app, so that tests can read the host token, change limits and stop the store
    // behind the commands' back.
    store_ = std::make_shared<plugin_store::PluginStore>(std::move(*created));
    app_.app().manage(store_);
    auto created_table = exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v)");
    // Creating a table sets neither number, so rowsAffected is whatever the store's own setup left
    // behind. For that reason just the end of the answer is compared.
    ASSERT_TRUE(created_table.ends_with(R"(,"lastInsertId":0})")) << created_table;
  }

  // The window is the sender of the call, and it decides which statements and transactions end
  // when a window closes.
  std::string call(const std::string& name, const json& body, const std::string& window = "main") {
    return shown(app_.call(name, body, nullptr, {}, window));
  }
  // Statements of the interface's own layer, which shows the store's host token.
  std::string exec(const std::string& sql, json params = json::array(), json owner = nullptr) {
    // A null owner sends the statement outside any transaction. Any string, even an empty or
    // made-up one, is treated as a token and checked.
    return call("plugin_database_execute_cmd",
                {{"sql", sql}, {"params", params}, {"transactionOwner", owner}, {"hostToken", store_->host_token()}});
  }
  std::string select(const std::string& sql, json params = json::array(), json owner = nullptr) {
    return call("plugin_database_select_cmd",
                {{"sql", sql}, {"params", params}, {"transactionOwner", owner}, {"hostToken", store_->host_token()}});
  }
  // Sends a plug-in id and no host token, so the statement is held to the tables recorded for that
  // plug-in.
  std::string as_plugin(const std::string& command, const std::string& plugin, const std::string& sql) {
    return call(command, {{"sql", sql}, {"params", json::array()}, {"pluginId", plugin}});
  }
  // A select that answers later, sent from `window`.
  std::future<std::string> select_later(const std::string& sql, const std::string& window = "main") {
    // The async policy starts a thread at once; the default may put the call off until get, and
    // nothing would then be running when the test interrupts it. The text and window are captured
    // by value because the caller's strings may be gone by then.
    return std::async(std::launch::async, [this, sql, window] {
      return call("plugin_database_select_cmd",
                  {{"sql", sql}, {"params", json::array()}, {"hostToken", store_->host_token()}}, window);
    });
  }
  // Changes the live connection, so it holds for the statements sent afterwards and stays until it
  // is set again.
  void set_time_limit(std::chrono::milliseconds limit) {
    (void)store_->with_lock([&](plugin_store::PluginConnection& c) -> plugin_store::PluginResult<void> {
      c.statement_time_limit = limit;
      return {};
    });
  }
  std::string begin(const std::string& window = "main") { return call("plugin_database_begin_cmd", json::object(), window); }
  // With commit false the transaction is rolled back. Either way the token is spent.
  std::string finish(const std::string& owner, bool commit) {
    return call("plugin_database_finish_cmd", {{"transactionOwner", owner}, {"commit", commit}});
  }
  // A reply from begin is a quoted JSON string. An error text is not JSON, so parsing it throws
  // and the test stops there instead of going on with a wrong token.
  static std::string token_of(const std::string& reply) { return json::parse(reply).get<std::string>(); }
  // The cast to a reference throws if the app's event object is of another type, rather than
  // giving a null to trip over later.
  shell::EventHub& hub() { return dynamic_cast<shell::EventHub&>(app_.app().events()); }

  testing::TempDir dir_;
  TestApp app_;
  std::shared_ptr<plugin_store::PluginStore> store_;
};

TEST_F(PluginDatabaseCommands, ParametersAndResultsConvertBothWays) {
  // The last number is 2^63, one more than a signed 64-bit integer holds, so it is stored as a
  // real and comes back as 9.223372036854776e+18. A true becomes the integer 1, and an array of
  // numbers becomes a blob.
  EXPECT_EQ(exec("INSERT INTO t (v) VALUES (?1), (?2), (?3), (?4), (?5), (?6), (?7)",
                 json::parse(R"([1, 2.5, "x", true, null, [0, 255], 9223372036854775808])")),
            R"({"rowsAffected":7,"lastInsertId":7})");
  EXPECT_EQ(select("SELECT typeof(v) AS k, v FROM t ORDER BY id"),
            R"([{"k":"integer","v":1},{"k":"real","v":2.5},{"k":"text","v":"x"},{"k":"integer","v":1},)"
            R"({"k":"null","v":null},{"k":"blob","v":[0,255]},{"k":"real","v":9.223372036854776e+18}])");
  // Keys in byte order; a repeated name keeps the later column; infinity and bad UTF-8.
  EXPECT_EQ(select("SELECT 2 AS b, 1 AS a"), R"([{"a":1,"b":2}])");
  EXPECT_EQ(select("SELECT 1 AS a, 2 AS a"), R"([{"a":2}])");
  // 9e999 overflows to infinity, which JSON cannot express, so it answers null. The byte ff is not
  // valid UTF-8 and becomes U+FFFD, written here as EF BF BD. The literal is split before the A
  // because A is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(select("SELECT 9e999 AS r, CAST(x'ff41' AS TEXT) AS s, x'0102' AS b"),
            "[{\"b\":[1,2],\"r\":null,\"s\":\"\xEF\xBF\xBD" "A\"}]");
  EXPECT_EQ(select("SELECT 1 WHERE 0"), "[]");
}

TEST_F(PluginDatabaseCommands, RefusalsAndFailuresChangeNothing) {
  struct Case {
    std::string reply;
    std::string expected;
  };
  // The calls run while the list is being built, from left to right, so all of them are over
  // before the first comparison. Binary parameters take whole numbers from 0 to 255: 256, -1 and
  // 1.5 each fall outside.
  const std::vector<Case> cases{
      {exec("INSERT INTO t (v) VALUES (?1)", json::parse("[[256]]")),
       "error: invalid plugin store: plugin database binary parameter contains a non-byte value"},
      {exec("INSERT INTO t (v) VALUES (?1)", json::parse("[[-1]]")),
       "error: invalid plugin store: plugin database binary parameter contains a non-byte value"},
      {exec("INSERT INTO t (v) VALUES (?1)", json::parse("[[1.5]]")),
       "error: invalid plugin store: plugin database binary parameter contains a non-byte value"},
      {exec("INSERT INTO t (v) VALUES (?1)", json::parse("[{}]")),
       "error: invalid plugin store: plugin database parameters must be scalar or binary values"},
      {exec("SELECT 1"), "error: plugin database execute failed: statement returned results"},
      {exec("INSERT INTO t (v) VALUES (?1)"),
       "error: plugin database execute failed: Wrong number of parameters passed to query. Got 0, needed 1"},
      {select("SELECT ?1, ?2", json::parse("[1]")),
       "error: plugin database query failed: Wrong number of parameters passed to query. Got 1, needed 2"},
      {select("SELEC 1"), R"(error: plugin database query preparation failed: near "SELEC": syntax error)"},
      {select("DELETE FROM t"),
       "error: plugin database query preparation failed: a select must not change the database"},
      {call("plugin_database_finish_cmd", {{"transactionOwner", "x"}}),
       "error: invalid args `commit` for command `plugin_database_finish_cmd`: command "
       "plugin_database_finish_cmd missing required key commit"},
      {call("plugin_database_finish_cmd", {{"transactionOwner", "x"}, {"commit", "true"}}),
       "error: invalid args `commit` for command `plugin_database_finish_cmd`: invalid type: string \"true\", "
       "expected a boolean"},
      {finish("", true), kInactive},
      {exec("INSERT INTO t (v) VALUES (1)", json::array(), "not-a-token"), kInactive},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reply, c.expected);
  // All the inserts above were refused, so the table must still be empty.
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");
}

// What a plug-in may not do to the connection or to the host's records.
TEST_F(PluginDatabaseCommands, HostOnlyStatementsAreRefused) {
  // The second VACUUM starts with a space and a comment and is in lower case, so a check of the
  // statement's first characters alone would miss it. The trigger has a semicolon inside its body.
  for (const std::string sql :
       {"ATTACH DATABASE ':memory:' AS other", "DETACH DATABASE main", "VACUUM", " /* x */ vacuum INTO 'copy.db'",
        "PRAGMA foreign_keys = 0", "PRAGMA writable_schema = 1", "BEGIN", "COMMIT", "SAVEPOINT s",
        "CREATE TRIGGER g AFTER INSERT ON t BEGIN DELETE FROM t; END", "CREATE VIEW w AS SELECT 1",
        "CREATE TEMP VIEW w AS SELECT 1", "CREATE VIRTUAL TABLE v USING fts5(x)",
        "DELETE FROM __quorex_schema_state", "UPDATE __quorex_migration_history SET version = 0",
        "DROP TABLE __quorex_schema_state", "SELECT load_extension('x')", "ANALYZE"}) {
    auto reply = exec(sql);
    // The reasons differ from statement to statement, so just the common beginning is compared.
    EXPECT_TRUE(reply.starts_with("error: plugin database execute failed: ")) << sql << " -> " << reply;
  }
  // VACUUM INTO takes a relative name from the working directory, so that is where a copy would
  // have appeared.
  EXPECT_FALSE(std::filesystem::exists("copy.db"));
  // The refused DELETE and DROP both aimed at this table; its one row is still there.
  EXPECT_EQ(select("SELECT schema_version AS v FROM __quorex_schema_state"), R"([{"v":1}])");
  // The host tables stay writable; only the first statement of a text runs.
  EXPECT_EQ(exec("INSERT INTO __quorex_plugin_schema_versions VALUES ('p', 1); DELETE FROM t"),
            R"({"rowsAffected":1,"lastInsertId":1})");
  EXPECT_EQ(exec("INSERT INTO t (v) VALUES (1), (2), (3)"), R"({"rowsAffected":3,"lastInsertId":3})");
  // SQLite leaves the change count and the last row id alone on a CREATE TABLE, so the numbers of
  // the insert before it are repeated. After DDL they say nothing about that statement.
  EXPECT_EQ(exec("CREATE TABLE u (x)"), R"({"rowsAffected":3,"lastInsertId":3})");
}

// A host or SQLite table is never dropped, altered, indexed or written past its DDL, so the
// store activates again at the next start.
TEST_F(PluginDatabaseCommands, HostTablesKeepTheirDefinitions) {
  const std::string host = "error: plugin database execute failed: not authorized: ";
  // The numbers of the single insert below, which the successful DDL statements later in the table
  // repeat unchanged.
  const std::string done = R"({"rowsAffected":1,"lastInsertId":1})";
  // SQLite makes sqlite_sequence when the first AUTOINCREMENT table is created. Without this table
  // the two rows that aim at sqlite_sequence would fail for lack of a table.
  ASSERT_TRUE(exec("CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, v)").starts_with(R"({"rowsAffected")"));
  ASSERT_EQ(exec("INSERT INTO a (v) VALUES (1)"), done);
  struct Case {
    std::string sql;
    std::string expected;
  };
  // Names are matched without regard to case: the upper-case DROP is refused under the table's
  // lower-case name. The reserved prefix also counts for new objects, so __quorex_i is refused
  // although it would index the ordinary table t.
  const std::vector<Case> cases{
      {"DROP TABLE __quorex_plugin_objects", host + "__quorex_plugin_objects is a host table"},
      {"drop table __QUOREX_PLUGIN_SCHEMA_VERSIONS", host + "__quorex_plugin_schema_versions is a host table"},
      {"ALTER TABLE __quorex_plugin_objects ADD COLUMN x", host + "__quorex_plugin_objects is a host table"},
      {"ALTER TABLE __quorex_plugin_objects RENAME TO gone", host + "__quorex_plugin_objects is a host table"},
      {"CREATE INDEX i ON __quorex_plugin_objects (physical_name)", host + "__quorex_plugin_objects is a host table"},
      {"CREATE TABLE __quorex_extra (x)", host + "__quorex_extra is a host table"},
      {"CREATE INDEX __quorex_i ON t (v)", host + "__quorex_i is a host index"},
      {"DELETE FROM sqlite_sequence", host + "sqlite_sequence is a host table"},
      {"UPDATE sqlite_sequence SET seq = 0", host + "sqlite_sequence is a host table"},
      // A plug-in's own DDL still keeps SQLite's bookkeeping.
      {"ALTER TABLE a RENAME TO b", done},
      {"DROP TABLE b", done},
  };
  for (const auto& c : cases) EXPECT_EQ(exec(c.sql), c.expected) << c.sql;
  // Activates the same file a second time while the fixture's store is still open, in place of a
  // restart.
  auto again = plugin_store::activate_plugin_store(dir_.path() / "plugins.db");
  EXPECT_TRUE(again) << again.error().message();
}

// A statement sent for a plug-in reaches only the tables the host records give that plug-in.
TEST_F(PluginDatabaseCommands, PluginStatementsReachOnlyTheirOwnTables) {
  // Ownership comes from the records, not from the name. p1_later is recorded before it exists, so
  // p1 may create it below, while p1_unrecorded is refused in spite of its prefix.
  for (const std::string sql :
       {"CREATE TABLE p1_notes (v)", "CREATE TABLE p2_notes (v)", "INSERT INTO p2_notes VALUES ('secret')",
        "INSERT INTO __quorex_plugin_objects VALUES ('p1', 'table', 'notes', 'notes', 'p1_notes'), "
        "('p2', 'table', 'notes', 'notes', 'p2_notes'), ('p1', 'table', 'later', 'later', 'p1_later')"})
    ASSERT_TRUE(exec(sql).starts_with(R"({"rowsAffected")")) << sql;
  // A select is refused while it is being prepared and an execute reports under its own heading,
  // so the same reason needs two beginnings.
  const std::string select_refused = "error: plugin database query preparation failed: not authorized: ";
  const std::string exec_refused = "error: plugin database execute failed: not authorized: ";
  const std::string foreign = "table p2_notes does not belong to plug-in p1";
  struct Case {
    std::string command;
    std::string plugin;
    std::string sql;
    std::string expected;
  };
  const std::string select_cmd = "plugin_database_select_cmd";
  const std::string exec_cmd = "plugin_database_execute_cmd";
  // The order of rows matters. The first insert sets both numbers to 1, which the CREATE rows
  // repeat, and p1_later has to exist before its index. A foreign table is also caught in a JOIN
  // or as the source of an INSERT, and the refusal keeps the statement's spelling, as with
  // P2_NOTES. A select that names no table is allowed.
  const std::vector<Case> cases{
      {exec_cmd, "p1", "INSERT INTO p1_notes VALUES ('mine')", R"({"rowsAffected":1,"lastInsertId":1})"},
      {select_cmd, "p1", "SELECT v FROM p1_notes", R"([{"v":"mine"}])"},
      {select_cmd, "p1", "SELECT 1 AS n UNION SELECT 2", R"([{"n":1},{"n":2}])"},
      {exec_cmd, "p1", "CREATE TABLE p1_later (v)", R"({"rowsAffected":1,"lastInsertId":1})"},
      {exec_cmd, "p1", "CREATE INDEX p1_later_v ON p1_later (v)", R"({"rowsAffected":1,"lastInsertId":1})"},
      {select_cmd, "p1", "SELECT v FROM p2_notes", select_refused + foreign},
      {select_cmd, "p1", "SELECT a.v FROM p1_notes a JOIN P2_NOTES b", select_refused + "table P2_NOTES does not belong to plug-in p1"},
      {exec_cmd, "p1", "INSERT INTO p1_notes SELECT v FROM p2_notes", exec_refused + foreign},
      {exec_cmd, "p1", "DELETE FROM p2_notes", exec_refused + foreign},
      {exec_cmd, "p1", "DROP TABLE p2_notes", exec_refused + foreign},
      {exec_cmd, "p1", "CREATE TABLE p1_unrecorded (v)", exec_refused + "table p1_unrecorded does not belong to plug-in p1"},
      {exec_cmd, "p1", "CREATE TEMP TABLE scratch (v)", exec_refused + "table scratch does not belong to plug-in p1"},
      {exec_cmd, "p1", "UPDATE __quorex_plugin_objects SET plugin_id = 'p1'",
       exec_refused + "__quorex_plugin_objects is a host table"},
      {select_cmd, "p1", "SELECT physical_name FROM __quorex_plugin_objects",
       select_refused + "__quorex_plugin_objects is a host table"},
      {select_cmd, "p1", "SELECT sql FROM sqlite_master", select_refused + "sqlite_master is a host table"},
      {select_cmd, "p3", "SELECT v FROM p1_notes", select_refused + "table p1_notes does not belong to plug-in p3"},
      {select_cmd, "p2", "SELECT v FROM p2_notes", R"([{"v":"secret"}])"},
  };
  // Unlike the lists of finished answers elsewhere, these rows hold statements, and each one runs
  // here just before it is compared.
  for (const auto& c : cases) EXPECT_EQ(as_plugin(c.command, c.plugin, c.sql), c.expected) << c.plugin << ": " << c.sql;
  // The interface's own layer, which sends no plug-in, still reads every table.
  EXPECT_EQ(select("SELECT count(*) AS n FROM p2_notes"), R"([{"n":1}])");
}

// A select answers at most the row, byte and value limits, each refused with what was passed;
// a small blob keeps its array of byte numbers.
TEST_F(PluginDatabaseCommands, AnswersAndValuesAreBounded) {
  // The limit is 8 * 1024 * 1024 bytes for one value. The blobs of 20000000 bytes are over it, and
  // those of 8000000 further down are just under.
  const std::string too_big = "string or blob too big: a plug-in value holds at most 8388608 bytes";
  EXPECT_EQ(select("SELECT zeroblob(20000000) AS b"), "error: plugin database row decoding failed: " + too_big);
  EXPECT_EQ(exec("INSERT INTO t (v) VALUES (zeroblob(20000000))"), "error: plugin database execute failed: " + too_big);
  EXPECT_EQ(select("SELECT x'00ff10' AS b, zeroblob(2) AS z"), R"([{"b":[0,255,16],"z":[0,0]}])");
  // Counts upwards from 1, with the LIMIT filled in per use. fmt::runtime is needed because the
  // format text is not a compile-time constant.
  const std::string rows = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT {}) SELECT n FROM r";
  // Exactly 100000 rows still answer in full. One more is refused as a whole instead of being cut
  // off, so a caller cannot take a part for the complete result.
  auto most = select(fmt::format(fmt::runtime(rows), 100000));
  EXPECT_TRUE(most.starts_with(R"([{"n":1},)") && most.ends_with(R"(,{"n":100000}])")) << most.substr(0, 100);
  EXPECT_EQ(select(fmt::format(fmt::runtime(rows), 100001)),
            "error: plugin database row decoding failed: the answer holds more than 100000 rows; select fewer (LIMIT "
            "and OFFSET)");
  // Four blobs of 8 MB write about 64 MB of byte numbers.
  EXPECT_EQ(select("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 4) "
                   "SELECT zeroblob(8000000) AS b FROM r"),
            "error: plugin database row decoding failed: the answer is larger than 50331648 bytes; select fewer rows "
            "or smaller values");
}

// A statement stops at its deadline, when its window closes and when the program ends; it runs
// on the store's own executor, so file commands answer meanwhile.
TEST_F(PluginDatabaseCommands, StatementsStopAndNeverHoldTheBlockingPool) {
  // The recursion has no LIMIT and the count needs its last row, so the statement never yields
  // anything by itself and just an interruption can end it.
  const std::string endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r";
  set_time_limit(std::chrono::milliseconds(300));
  std::vector<std::future<std::string>> queued;
  // All three go to the same store, and each must end with the time limit's message, including
  // those that had to wait for another.
  for (int i = 0; i < 3; ++i) queued.push_back(select_later(endless));
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(call("stat_file_cmd", {{"path", (dir_.path() / "plugins.db").string()}}).starts_with(R"({"size":)"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  for (auto& reply : queued) {
    EXPECT_EQ(reply.get(),
              "error: plugin database row decoding failed: interrupted: the statement ran past its 300 ms time limit");
  }

  // Raised far above the waits below, so that an early end in the next two parts cannot be put
  // down to the deadline.
  set_time_limit(std::chrono::milliseconds(8000));
  roll_back_plugin_transactions_when_channels_close(hub(), app_.app());
  auto side_channel = std::make_shared<Connection>();
  hub().attach("side", side_channel);
  auto side = select_later(endless, "side");
  // Gives the statement time to start, so that closing the window meets it while it runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  hub().detach(side_channel.get());
  // Two seconds is well short of the 8 second limit, so an answer in this time must come from the
  // closed window. The text of the answer then confirms it.
  ASSERT_EQ(side.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(side.get(), "error: plugin database row decoding failed: interrupted: the window that sent the statement closed");

  auto last = select_later(endless);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  started = std::chrono::steady_clock::now();
  // Has to return quickly although an endless statement is running, so it must interrupt the
  // statement rather than wait for its end. It comes last because the store is finished after it.
  store_->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_EQ(last.get(), "error: plugin database row decoding failed: interrupted: Quorex is shutting down");
}

TEST_F(PluginDatabaseCommands, TransactionBelongsToItsOwner) {
  auto first = begin();
  // The token is a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
  // The quotes belong to the pattern because the reply is a JSON string.
  ASSERT_TRUE(std::regex_match(first, std::regex(R"("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")")))
      << first;
  auto owner = token_of(first);
  // The same UUID in capitals. Tokens are compared exactly, so it counts as someone else's and is
  // refused for both writing and finishing.
  std::string upper = owner;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(begin(), kOwned);
  // Even a read is refused without the token, so nobody else sees the rows of an unfinished
  // transaction.
  EXPECT_EQ(select("SELECT 1 AS x"), kOwned);
  EXPECT_EQ(exec("INSERT INTO t (v) VALUES (1)", json::array(), upper), kOwned);
  EXPECT_EQ(finish(upper, true), kOwned);
  EXPECT_EQ(exec("INSERT INTO t (v) VALUES (1)", json::array(), owner), R"({"rowsAffected":1,"lastInsertId":1})");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t", json::array(), owner), R"([{"n":1}])");
  EXPECT_EQ(finish(owner, false), "null");
  // The rollback ended the transaction and with it the token, so using it again is answered as
  // inactive, not as owned by another.
  EXPECT_EQ(finish(owner, false), kInactive);
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");

  auto second = token_of(begin());
  EXPECT_NE(second, owner);
  // The id is 1 again because the rollback removed the first row, and a key without AUTOINCREMENT
  // goes on from the highest id present.
  EXPECT_EQ(exec("INSERT INTO t (v) VALUES (1)", json::array(), second), R"({"rowsAffected":1,"lastInsertId":1})");
  EXPECT_EQ(finish(second, true), "null");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":1}])");
}

// A window that goes away, or an owner that stops using its transaction, locks no one out.
TEST_F(PluginDatabaseCommands, TransactionRollsBackWhenItsWindowCloses) {
  roll_back_plugin_transactions_when_channels_close(hub(), app_.app());
  auto main_channel = std::make_shared<Connection>();
  auto other_channel = std::make_shared<Connection>();
  hub().attach("main", main_channel);
  hub().attach("other", other_channel);
  auto owner = token_of(begin("main"));
  ASSERT_EQ(exec("INSERT INTO t (v) VALUES (1)", json::array(), owner), R"({"rowsAffected":1,"lastInsertId":1})");
  // Closing a window that does not own the transaction must leave it open, which the refused
  // select shows.
  hub().detach(other_channel.get());
  EXPECT_EQ(select("SELECT 1 AS x"), kOwned);
  hub().detach(main_channel.get());
  // The owner asks for a commit, but the closing window has already rolled the work back, so the
  // row is gone and the token is dead.
  EXPECT_EQ(finish(owner, true), kInactive);
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");

  auto idle = token_of(begin());
  ASSERT_EQ(exec("INSERT INTO t (v) VALUES (1)", json::array(), idle), R"({"rowsAffected":1,"lastInsertId":1})");
  (void)store_->with_lock([](plugin_store::PluginConnection& c) -> plugin_store::PluginResult<void> {
    // With a limit of zero any pause counts as idle, so the test need not wait. The transaction's
    // row was written before the change.
    c.transaction_idle_limit = std::chrono::milliseconds(0);
    return {};
  });
  // Sent without a token, this would be refused while the transaction stood. It answers, and with
  // zero rows, so the idle transaction was rolled back to let it in.
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");
  EXPECT_EQ(finish(idle, true), kInactive);
}

TEST_F(PluginDatabaseCommands, FailedRollbackPoisonsEveryLaterCommand) {
  auto owner = token_of(begin());
  // Ending the transaction behind the store's back makes its ROLLBACK fail.
  (void)store_->with_lock([](plugin_store::PluginConnection& c) -> plugin_store::PluginResult<void> {
    (void)c.db.execute("ROLLBACK");
    return {};
  });
  // SQLite has no transaction left to roll back and says so in its own words. The first caller
  // gets this cause; those after it get the poisoned answer.
  EXPECT_EQ(finish(owner, false),
            "error: plugin database transaction finish failed: cannot rollback - no transaction is active");
  // The list runs its four calls in order. A read, a new transaction and the true owner's token
  // are all turned away alike, so nothing short of a restart brings the store back.
  for (const auto& reply : {begin(), select("SELECT 1"), exec("DELETE FROM t"), finish(owner, true)})
    EXPECT_EQ(reply, kPoisoned);
}

TEST_F(PluginDatabaseCommands, MigrationReportIsReadAndDropped) {
  // A complete report is accepted and answered with null.
  EXPECT_EQ(call("report_plugin_database_migration_cmd",
                 {{"report", {{"pluginId", "p"}, {"phase", "migrating"}, {"currentVersion", 2},
                              {"migrationFrom", 1}, {"migrationTo", 2}}}}),
            "null");
  // This report also leaves out the two migration versions, but the refusal is about the phase,
  // which must be one of the known names.
  auto refused = call("report_plugin_database_migration_cmd",
                      {{"report", {{"pluginId", "p"}, {"phase", "done"}, {"currentVersion", 2}}}});
  EXPECT_TRUE(refused.starts_with(
      "error: invalid args `report` for command `report_plugin_database_migration_cmd`: unknown variant `done`"))
      << refused;
}

// Runs without the fixture, so no store has been handed to the app. The command must answer with
// an error that names itself and the field it lacks.
TEST(PluginDatabaseCommandsUnregistered, AnswerTheStateMessage) {
  TestApp app;
  EXPECT_EQ(shown(app.call_json("plugin_database_begin_cmd", "{}")),
            "error: state not managed for field `store` on command `plugin_database_begin_cmd`. You must call "
            "`.manage()` before using this command");
  // The arguments are given in full, so the absent store is the one thing left to complain about.
  EXPECT_EQ(shown(app.call_json("plugin_database_select_cmd", R"({"sql":"SELECT 1","params":[]})")),
            "error: state not managed for field `store` on command `plugin_database_select_cmd`. You must call "
            "`.manage()` before using this command");
}

}  // namespace
}  // namespace quorex::commands
