// Link searches and a folder observation through the command channel. Ten registered local
// Workspace Folders of 50,000 members each (files at the root, named by random letters, made in
// one commit per bundle): search_wiki_links_cmd for one to five typed letters at the default
// limit of 20, and search_relation_targets_cmd in one of them, each beside the sqlite3 shell
// running the matching query on each bundle. Then observe_folder_cmd of an eleventh folder of
// 100,000 members beside `sqlite3 -json` selecting the same member rows. Prints p50 and p99 in
// milliseconds and the ratios (ours over sqlite3), and the time of the first search, which
// checks every bundle and reads every catalog. Needs sqlite3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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
#include "workspace/services/link_search.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using namespace quorex;
using bench::must;
using bench::seconds_of;

constexpr int kWorkspaces = 10;
constexpr int kMembers = 50'000;
constexpr int kObservedMembers = 100'000;
constexpr int kSearches = 5;    // calls per query length
constexpr int kPeerRuns = 3;    // shell runs per query length
constexpr int kObserves = 3;

struct Registered {
  std::string root;
  std::string storage_root;
  std::string folder_id;
  std::vector<std::string> names;
};

std::string random_name(std::uint64_t& state) {
  std::string name;
  for (int i = 0; i < 8; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name += char('a' + (state >> 33) % 26);
  }
  return name;
}

// An empty folder registered as a local Workspace Folder, then its members committed at once.
Registered register_workspace(const folder_store::FolderStore& store, const fs::path& content, const std::string& name,
                              int members, std::uint64_t seed) {
  fs::create_directories(content);
  auto made = folder_store::initialize_structured_folder(store, content.native(), name, 1'700'000'000'000);
  if (!made) std::abort();
  Registered ws{made->root_path, made->storage_root, {}, {}};
  auto opened = sf::open_structured_folder_database(ws.storage_root);
  if (!opened) std::abort();
  sqlite::Database& db = opened->bundle.connection;
  ws.folder_id = std::get<0>(db.query_row<std::string>("SELECT folder_id FROM workspace_state").value());
  std::vector<sf::StructuredDomainMutation> batch;
  batch.reserve(members);
  for (int i = 0; i < members; ++i) {
    ws.names.push_back(random_name(seed) + "-" + std::to_string(i) + ".md");
    batch.push_back(sf::mutation::EnsureMember{.relative_path = ws.names.back(), .basename = ws.names.back()});
  }
  bench::must_commit(db, std::move(batch));
  return ws;
}

struct Spread {
  double p50 = 0;
  double p99 = 0;
};

Spread spread_of(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)]};
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The member rows a search reads, filtered, ordered and cut as the search does.
std::string peer_search(const std::string& query, bool root_files_only) {
  return "SELECT member_id, relative_path, basename, member_kind FROM members WHERE lifecycle = 'active'" +
         std::string(root_files_only ? " AND member_kind = 'file' AND instr(relative_path, '/') = 0" : "") +
         " AND (instr(lower(basename), " + quoted(query) + ") > 0 OR instr(lower(relative_path), " + quoted(query) +
         ") > 0) ORDER BY lower(basename) LIMIT 20;\n";
}

void BM_WorkspaceLinkSearch(benchmark::State& state) {
  bench::Scratch scratch;
  scratch.use_as_homes();
  auto store = std::make_shared<folder_store::FolderStore>(*folder_store::open_folder_store(scratch.root / "home"));

  std::vector<Registered> spaces;
  const double setup = seconds_of([&] {
    for (int w = 0; w < kWorkspaces; ++w) {
      spaces.push_back(register_workspace(*store, scratch.root / ("space-" + std::to_string(w)),
                                          "Space " + std::to_string(w), kMembers, 17 + w));
    }
  });
  std::fprintf(stderr, "set-up of %d workspaces x %d members: %.1f s\n", kWorkspaces, kMembers, setup);
  folder_store::mark_folder_store_ready(*store);

  bench::LoopbackChannel channel;
  channel.app().manage(store);
  auto call = [&](std::string_view command, const std::string& body) {
    auto reply = channel.round_trip(channel.request(command, body));
    if (reply.result_int() != 200) {
      std::fprintf(stderr, "%.*s: %s\n", int(command.size()), command.data(), reply.body().c_str());
      std::abort();
    }
    return reply.body().size();
  };
  auto shell = [&](const std::string& flags, const std::string& db, const std::string& script) {
    fs::path file = scratch.root / "peer.sql";
    std::ofstream(file) << script;
    // Read-only, so the shell never checkpoints a bundle on closing it, which would change it.
    const std::string command = "sqlite3 -readonly " + flags + " '" + db + "' < '" + file.native() + "' > /dev/null";
    return seconds_of([&] {
      if (std::system(command.c_str()) != 0) std::abort();
    });
  };
  auto bundle_of = [](const Registered& ws) { return (fs::path(ws.storage_root) / "metadata.db").native(); };

  // The letters typed: growing prefixes of one member's name.
  const std::string word = spaces[3].names[1234].substr(0, 5);
  const Registered& target = spaces[0];

  for (auto _ : state) {
    // The first search checks every bundle, opens the runtimes and reads every catalog; it runs
    // beside the channel, whose time limit it may outlast on a loaded machine.
    state.counters["wiki_first_ms"] = seconds_of([&] {
      if (!workspace::search_wiki_links(*store, {.query = "a"})) std::abort();
    }) * 1e3;
    for (int letters = 1; letters <= 5; ++letters) {
      const std::string query = word.substr(0, letters);
      const std::string wiki = R"({"request":{"query":")" + query + R"("}})";
      const std::string relation =
          R"({"request":{"targetWorkspaceId":")" + target.folder_id + R"(","query":")" + query + R"("}})";
      std::string peer_wiki;
      for (const auto& ws : spaces) peer_wiki += ".open --readonly '" + bundle_of(ws) + "'\n" + peer_search(query, true);
      std::vector<double> ours_w, ours_r, peer_w, peer_r;
      for (int i = 0; i < kSearches; ++i) ours_w.push_back(seconds_of([&] { call("search_wiki_links_cmd", wiki); }));
      for (int i = 0; i < kSearches; ++i) {
        ours_r.push_back(seconds_of([&] { call("search_relation_targets_cmd", relation); }));
      }
      for (int i = 0; i < kPeerRuns; ++i) {
        peer_w.push_back(shell("", ":memory:", peer_wiki));
        peer_r.push_back(shell("", bundle_of(target), peer_search(query, false)));
      }
      const Spread w = spread_of(ours_w), r = spread_of(ours_r), pw = spread_of(peer_w), pr = spread_of(peer_r);
      const std::string n = std::to_string(letters);
      state.counters["wiki" + n + "_p50_ms"] = w.p50 * 1e3;
      state.counters["wiki" + n + "_p99_ms"] = w.p99 * 1e3;
      state.counters["wiki" + n + "_sqlite3_p50_ms"] = pw.p50 * 1e3;
      state.counters["wiki" + n + "_ratio_p50"] = w.p50 / pw.p50;
      state.counters["wiki" + n + "_ratio_p99"] = w.p99 / pw.p99;
      state.counters["relation" + n + "_p50_ms"] = r.p50 * 1e3;
      state.counters["relation" + n + "_p99_ms"] = r.p99 * 1e3;
      state.counters["relation" + n + "_sqlite3_p50_ms"] = pr.p50 * 1e3;
      state.counters["relation" + n + "_ratio_p50"] = r.p50 / pr.p50;
      state.counters["relation" + n + "_ratio_p99"] = r.p99 / pr.p99;
    }

    const Registered big = register_workspace(*store, scratch.root / "observed", "Observed", kObservedMembers, 99);
    const std::string observe = R"({"folderId":")" + big.folder_id + R"("})";
    if (!folder_store::list_structured_folder_roots(*store)) std::abort();  // the new bundle checked once
    call("observe_folder_cmd", observe);
    call("release_folder_observe_cmd", observe);
    std::vector<double> ours_o, peer_o;
    for (int i = 0; i < kObserves; ++i) {
      ours_o.push_back(seconds_of([&] { call("observe_folder_cmd", observe); }));
      call("release_folder_observe_cmd", observe);
    }
    const std::string peer_members =
        "SELECT member_id, relative_path, basename, member_kind, lifecycle, entity_revision, catalog_revision,"
        " observed_size, observed_mtime_unix_ms, observed_ctime_unix_ms, platform_identity, content_fingerprint,"
        " created_at_unix_ms, updated_at_unix_ms FROM members ORDER BY relative_path, member_id;\n";
    for (int i = 0; i < kPeerRuns; ++i) peer_o.push_back(shell("-json", bundle_of(big), peer_members));
    const Spread o = spread_of(ours_o), po = spread_of(peer_o);
    state.counters["observe_p50_ms"] = o.p50 * 1e3;
    state.counters["observe_p99_ms"] = o.p99 * 1e3;
    state.counters["observe_sqlite3_json_p50_ms"] = po.p50 * 1e3;
    state.counters["observe_ratio_p50"] = o.p50 / po.p50;
    state.counters["setup_s"] = setup;
  }
}
BENCHMARK(BM_WorkspaceLinkSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
