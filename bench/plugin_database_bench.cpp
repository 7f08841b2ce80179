// 10,000 inserts in one plug-in transaction and a 10,000-row select through the command
// channel, beside Debian's sqlite3 shell doing the same on its own copy (its start-up
// included); and the link preview's parse of 1 MiB and 4 MiB pages, which should scale
// linearly.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "plugin_store/plugin_database.h"
#include "services/net/link_preview.h"
#include "support/loopback_channel.h"
#include "support/scratch_dir.h"
#include "support/timing.h"

namespace {

namespace fs = std::filesystem;
using quorex::bench::seconds_of;

constexpr int kRows = 10'000;

// Ends the program on any status but 200, so a measured time never includes a refused statement.
// The body is returned as raw text, and a caller that needs a value parses it.
std::string call(quorex::bench::LoopbackChannel& channel, std::string_view command, const nlohmann::json& body) {
  auto reply = channel.round_trip(channel.request(command, body.dump()));
  if (reply.result_int() != 200) {
    std::fprintf(stderr, "%s failed: %s\n", std::string(command).c_str(), reply.body().c_str());
    std::abort();
  }
  return reply.body();
}

// The script reaches the shell through standard input. Time measured around this call includes
// starting sh and sqlite3.
void run_shell(const fs::path& db, const fs::path& script) {
  const std::string command = "sqlite3 '" + db.string() + "' < '" + script.string() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
}

void BM_PluginTransactionBesideSqliteShell(benchmark::State& state) {
  quorex::bench::Scratch scratch;
  quorex::bench::LoopbackChannel channel;
  auto store = quorex::plugin_store::create_plugin_store(scratch.root / "plugins.db");
  if (!store) std::abort();
  // The statements go as the interface's own layer sends them.
  const std::string host = store->host_token();
  channel.app().manage(std::make_shared<quorex::plugin_store::PluginStore>(std::move(*store)));
  call(channel, "plugin_database_execute_cmd", {{"sql", "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, n)"}, {"params", nlohmann::json::array()}, {"hostToken", host}});

  // The shell's copy has the same pragmas as the plug-in store: WAL, synchronous FULL.
  const fs::path peer = scratch.root / "peer.db";
  const fs::path setup = scratch.root / "setup.sql";
  // The temporary stream closes at the end of the statement, so the script is complete before
  // run_shell reads it.
  std::ofstream(setup) << "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                          "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, n);";
  run_shell(peer, setup);
  const fs::path inserts = scratch.root / "inserts.sql";
  {
    std::ofstream out(inserts);
    // The journal mode is kept in the database file, but synchronous belongs to a connection. This
    // script runs in a new shell, so it has to set the level again.
    out << "PRAGMA synchronous = FULL; BEGIN IMMEDIATE;\n";
    for (int i = 0; i < kRows; ++i) out << "INSERT INTO items (name, n) VALUES ('item " << i << "', " << i << ");\n";
    out << "COMMIT;\n";
  }
  const fs::path select = scratch.root / "select.sql";
  // JSON mode makes the shell format each row as JSON, so its time is more than that of reading
  // the table.
  std::ofstream(select) << ".mode json\nSELECT id, name, n FROM items;\n";

  double ours_insert = 0, peer_insert = 0, ours_select = 0, peer_select = 0;
  for (auto _ : state) {
    ours_insert = seconds_of([&] {
      // The reply to begin is parsed and sent back unchanged as transactionOwner, which ties the
      // inserts and the final commit to this transaction. The timing covers 10,002 round trips:
      // one begin, 10,000 inserts and one finish.
      auto owner = nlohmann::json::parse(call(channel, "plugin_database_begin_cmd", nlohmann::json::object()));
      for (int i = 0; i < kRows; ++i) {
        // The values travel as bound parameters: for i = 7 they are "item 7" and 7. The shell's
        // script has them written into each statement instead.
        call(channel, "plugin_database_execute_cmd",
             {{"sql", "INSERT INTO items (name, n) VALUES (?1, ?2)"},
              {"params", {"item " + std::to_string(i), i}},
              {"transactionOwner", owner},
              {"hostToken", host}});
      }
      // The commit belongs inside the timing, just as the shell's script ends with its own COMMIT.
      call(channel, "plugin_database_finish_cmd", {{"transactionOwner", owner}, {"commit", true}});
    });
    peer_insert = seconds_of([&] { run_shell(peer, inserts); });
    ours_select = seconds_of([&] {
      // The limit equals kRows, so the whole table comes back. If kRows grows, this number has to
      // grow with it, or the shell will read more rows than we do.
      auto rows = call(channel, "plugin_database_select_cmd",
                       {{"sql", "SELECT id, name, n FROM items LIMIT 10000"}, {"params", nlohmann::json::array()}, {"hostToken", host}});
      benchmark::DoNotOptimize(rows);
    });
    peer_select = seconds_of([&] { run_shell(peer, select); });
  }
  state.counters["insert_s"] = ours_insert;
  state.counters["insert_ratio_vs_sqlite3"] = ours_insert / peer_insert;
  state.counters["select_s"] = ours_select;
  state.counters["select_ratio_vs_sqlite3"] = ours_select / peer_select;
}
// One iteration keeps the row counts right: a second pass would add another 10,000 rows to both
// tables, and our select would then return half of them.
BENCHMARK(BM_PluginTransactionBesideSqliteShell)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page of `bytes` full of near-misses for every expression.
std::string page_of(std::size_t bytes) {
  // The filler holds no title, and the one real title is appended at the very end, behind all of
  // it.
  const std::string chunk =
      "<meta name=\"keywords\" content=\"a, b\"><link rel=\"stylesheet\" href=\"/s.css\"><p>text &amp; more</p>\n";
  std::string page = "<html><head>";
  while (page.size() + chunk.size() < bytes) page += chunk;
  // The filler stops less than one chunk short of the target and this ending is then added, so the
  // length is close to `bytes` but not exact.
  page += "<title>End</title></head></html>";
  return page;
}

void BM_LinkPreviewParseScales(benchmark::State& state) {
  // The shifts give 1,048,576 and 4,194,304 bytes. Both pages are built before the loop, so making
  // them is not timed.
  const std::string small = page_of(1 << 20);
  const std::string large = page_of(4 << 20);
  double one = 0, four = 0;
  for (auto _ : state) {
    one = seconds_of([&] { benchmark::DoNotOptimize(quorex::net::parse_link_preview("https://a.example/", small)); });
    four = seconds_of([&] { benchmark::DoNotOptimize(quorex::net::parse_link_preview("https://a.example/", large)); });
  }
  state.counters["parse_1MiB_s"] = one;
  state.counters["parse_4MiB_s"] = four;
  // Linear parsing gives about 4 here, while quadratic work would give about 16.
  state.counters["ratio_4MiB_to_1MiB"] = four / one;
}
BENCHMARK(BM_LinkPreviewParseScales)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
