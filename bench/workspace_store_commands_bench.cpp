// Times three workspace store commands through the command channel on a registered local
// Workspace Folder of 10,000 members, each holding a Text value and a Relation to member 0:
// get_all_property_values_cmd, get_backlinks_cmd of member 0, and 1,000 calls of
// set_file_property_values_atomic_cmd (one Text value each). Beside each, the sqlite3 shell on
// a copy of the same bundle: the same value rows selected with their members, the relation
// rows naming member 0 written as the reply's JSON (and as a plain listing), and 1,000
// single-row updates in their own transactions. Prints
// milliseconds and the ratios (ours over sqlite3); the backlinks over five alternated rounds, each
// printed with the load. Needs sqlite3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_store/folder_registry.h"
#include "folder_store/folder_store.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "support/loopback_channel.h"
#include "support/must.h"
#include "support/scratch_dir.h"
#include "support/timing.h"
#include "support/workspace_bundle.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using namespace quorex;
using bench::must;
using bench::seconds_of;

constexpr int kMembers = 10'000;
constexpr int kWrites = 1'000;
constexpr int kBacklinkRounds = 5;
constexpr double kBacklinkGoal = 1.5;

struct Workspace {
  std::string root;
  std::string storage_root;
  Uuid folder_id;
  Uuid text;
  std::vector<Uuid> members;
};

// The folder with its files on disk, registered as a local Workspace Folder; members, the two
// properties and their rows committed on a connection of its own before the runtime opens one.
Workspace make_workspace(const folder_store::FolderStore& store, const fs::path& content) {
  fs::create_directories(content / "docs");
  for (int i = 0; i < kMembers; ++i) std::ofstream(content / "docs" / ("file-" + std::to_string(i) + ".txt")) << i;
  auto made = folder_store::initialize_structured_folder(store, content.native(), "Bench", 1'700'000'000'000);
  if (!made) std::abort();
  Workspace ws{made->root_path, made->storage_root, {}, Uuid::random_v4(), {}};
  auto opened = sf::open_structured_folder_database(ws.storage_root);
  if (!opened) std::abort();
  sqlite::Database& db = opened->bundle.connection;
  ws.folder_id = must(parse_uuid(std::get<0>(db.query_row<std::string>("SELECT folder_id FROM workspace_state").value())));
  const Uuid links = Uuid::random_v4();
  bench::must_commit(db, {sf::mutation::CreateProperty{.property_id = ws.text, .name = "title", .display_name = "Title",
                                                       .kind = workspace::PropertyType::Text},
                          sf::mutation::CreateProperty{.property_id = links, .name = "links", .display_name = "Links",
                                                       .kind = workspace::PropertyType::Relation}});
  ws.members = bench::add_bench_members(db, kMembers);
  // Member ids come back in id order; the first one is the target of every link.
  const std::string target = R"({"workspacePath":")" + ws.root + R"(","fileId":")" + ws.members[0].to_string() +
                             R"(","filePath":")" + ws.root + R"(/docs/target","filename":"target"})";
  std::vector<sf::StructuredDomainMutation> batch;
  for (const Uuid& member : ws.members) {
    batch.push_back(sf::mutation::SetCell{.member_id = member, .property_id = ws.text, .value = "Invoice"});
    batch.push_back(sf::mutation::SetRelations{
        .member_id = member, .property_id = links, .links = {{ws.folder_id, ws.members[0], target}}});
    if (batch.size() >= 4'000) bench::must_commit(db, std::exchange(batch, {}));
  }
  if (!batch.empty()) bench::must_commit(db, std::move(batch));
  return ws;
}

std::string json_text(const std::string& text) { return "\"" + text + "\""; }

void BM_WorkspaceStoreCommands(benchmark::State& state) {
  bench::Scratch scratch;
  scratch.use_as_homes();
  auto store = std::make_shared<folder_store::FolderStore>(
      *folder_store::open_folder_store(scratch.root / "home"));
  Workspace ws = make_workspace(*store, scratch.root / "content");
  folder_store::mark_folder_store_ready(*store);

  bench::LoopbackChannel channel;
  channel.app().manage(store);
  auto call = [&](std::string_view command, std::string body) {
    auto reply = channel.round_trip(channel.request(command, std::move(body)));
    if (reply.result_int() != 200) {
      std::fprintf(stderr, "%.*s: %s\n", int(command.size()), command.data(), reply.body().c_str());
      std::abort();
    }
    return reply.body().size();
  };
  const std::string workspace = R"({"workspacePath":)" + json_text(ws.root);
  const std::string all_values = workspace + "}";
  const std::string backlinks = workspace + R"(,"targetCollection":)" + json_text(ws.root) + R"(,"targetFileId":")" +
                                ws.members[0].to_string() + R"("})";
  auto write_body = [&](int i) {
    const std::string name = "file-" + std::to_string(i) + ".txt";
    return workspace + R"(,"filePath":)" + json_text(ws.root + "/docs/" + name) + R"(,"filename":)" + json_text(name) +
           R"(,"mutations":[{"propertyId":")" + ws.text.to_string() + R"(","value":{"valueText":"Paid )" +
           std::to_string(i) + R"("}}]})";
  };

  fs::path copy = scratch.root / "peer" / "metadata.db";
  fs::create_directories(copy.parent_path());
  fs::copy_file(fs::path(ws.storage_root) / "metadata.db", copy);
  auto shell = [&](const char* name, const std::string& script) {
    fs::path file = scratch.root / "peer" / name;
    std::ofstream(file) << script;
    const std::string command = "sqlite3 '" + copy.native() + "' < '" + file.native() + "' > /dev/null";
    return seconds_of([&] {
      if (std::system(command.c_str()) != 0) std::abort();
    });
  };
  const std::string peer_values =
      "SELECT m.relative_path, s.property_id, s.value_kind, s.text_value, s.integer_value, s.real_value,"
      " s.boolean_value, s.unix_ms_value, s.unix_ms_end_value, s.include_time FROM member_scalar_values s"
      " JOIN members m ON m.member_id = s.member_id WHERE m.lifecycle = 'active';\n"
      "SELECT m.relative_path, o.property_id, o.option_id FROM member_option_values o"
      " JOIN members m ON m.member_id = o.member_id WHERE m.lifecycle = 'active';\n"
      "SELECT m.relative_path, r.source_property_id, r.display_snapshot_json FROM relations r"
      " JOIN members m ON m.member_id = r.source_member_id WHERE m.lifecycle = 'active';\n";
  // Backlinks: the rows the command reads (by the target's Folder and member), written by the
  // shell as the reply's JSON objects, same keys and texts, sorted by file name; and beside it the
  // plain listing of the rows' member and property names, printed as the earlier figure.
  const std::string target_rows = " FROM relations r JOIN members m ON m.member_id = r.source_member_id"
                                  " JOIN properties p ON p.property_id = r.source_property_id"
                                  " WHERE r.target_folder_id = '" + ws.folder_id.to_string() +
                                  "' AND r.target_member_id = '" + ws.members[0].to_string() + "'";
  const std::string peer_backlinks =
      ".mode json\nSELECT '" + ws.root + "' AS sourceCollection, m.member_id AS sourceFileId, '" + ws.root +
      "/' || m.relative_path AS sourceFilePath, m.basename AS sourceFilename, r.source_property_id AS propertyId,"
      " p.display_name AS propertyName" + target_rows + " ORDER BY m.basename;\n";
  const std::string peer_listing =
      "SELECT m.member_id, m.relative_path, m.basename, p.display_name FROM relations r"
      " JOIN members m ON m.member_id = r.source_member_id JOIN properties p ON p.property_id = r.source_property_id"
      " WHERE r.target_member_id = '" + ws.members[0].to_string() + "' AND m.lifecycle = 'active'"
      " ORDER BY m.basename;\n";
  std::string peer_writes;
  for (int i = 0; i < kWrites; ++i) {
    peer_writes += "UPDATE member_scalar_values SET text_value = 'Paid " + std::to_string(i) +
                   "' WHERE member_id = '" + ws.members[i].to_string() + "' AND property_id = '" +
                   ws.text.to_string() + "';\n";
  }

  for (auto _ : state) {
    call("get_all_property_values_cmd", all_values);  // the runtime, connection and snapshot warmed
    // Each read and its peer alternate, seven times, so that both meet the same load; the best
    // of each is kept.
    double values = 1e9, peer_v = 1e9;
    for (int run = 0; run < 7; ++run) {
      values = std::min(values, seconds_of([&] { call("get_all_property_values_cmd", all_values); }));
      peer_v = std::min(peer_v, shell("values.sql", peer_values));
    }
    // Backlinks in five rounds, each the best of three calls beside the best of three runs of
    // each shell script, alternated; every round is printed and the worst round against the shell
    // writing the same reply is the figure held to the goal.
    double links = 0, peer_b = 0, worst = 0, worst_listing = 0;
    for (int round = 1; round <= kBacklinkRounds; ++round) {
      double ours = 1e9, ours_cpu = 1e9, peer = 1e9, listing = 1e9;
      std::size_t reply_bytes = 0;
      for (int run = 0; run < 3; ++run) {
        const bench::Times t = bench::times_of([&] { reply_bytes = call("get_backlinks_cmd", backlinks); });
        ours = std::min(ours, t.wall);
        ours_cpu = std::min(ours_cpu, t.cpu);
        peer = std::min(peer, shell("backlinks.sql", peer_backlinks));
        listing = std::min(listing, shell("backlinks-listing.sql", peer_listing));
      }
      std::printf("backlinks of %d members, round %d: %.2f ms (CPU %.2f ms, reply %.2f MB), sqlite3 shell writing "
                  "the same JSON %.2f ms, ratio %.2fx (goal <= %.1fx); plain listing %.2f ms, ratio %.2fx (%s)\n",
                  kMembers, round, ours * 1e3, ours_cpu * 1e3, static_cast<double>(reply_bytes) / 1e6, peer * 1e3,
                  ours / peer, kBacklinkGoal, listing * 1e3, ours / listing, bench::load_text().c_str());
      worst_listing = std::max(worst_listing, ours / listing);
      if (ours / peer >= worst) {
        worst = ours / peer;
        links = ours;
        peer_b = peer;
      }
    }
    std::printf("backlinks, worst of %d rounds against the plain listing: ratio %.2fx\n", kBacklinkRounds,
                worst_listing);
    std::printf("backlinks, worst of %d rounds: ratio %.2fx, goal <= %.1fx: %s\n", kBacklinkRounds, worst,
                kBacklinkGoal, worst <= kBacklinkGoal ? "met" : "not met");
    const double writes = seconds_of([&] {
      for (int i = 0; i < kWrites; ++i) call("set_file_property_values_atomic_cmd", write_body(i));
    });
    const double peer_w = shell("writes.sql", peer_writes);
    state.counters["all_values_ms"] = values * 1e3;
    state.counters["sqlite3_values_ms"] = peer_v * 1e3;
    state.counters["ratio_all_values"] = values / peer_v;
    state.counters["backlinks_ms"] = links * 1e3;
    state.counters["sqlite3_backlinks_ms"] = peer_b * 1e3;
    state.counters["ratio_backlinks"] = worst;
    state.counters["ratio_backlinks_listing"] = worst_listing;
    state.counters["writes_1000_ms"] = writes * 1e3;
    state.counters["sqlite3_writes_1000_ms"] = peer_w * 1e3;
    state.counters["ratio_writes"] = writes / peer_w;
  }
}
BENCHMARK(BM_WorkspaceStoreCommands)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
