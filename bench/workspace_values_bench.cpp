// A portable bundle of 10,000 members with Tags, Rating and Calendar enabled and seven text
// properties: 10,000 values set one by one, 10,000 in 1,000 atomic batches of ten, then every
// value read, each beside the sqlite3 shell running the equivalent INSERT or SELECT statements
// on a copy of the bundle made before the writes (one transaction per value or per batch,
// synchronous=FULL, as the bundle connection runs). Each ratio is ours over the shell's (below
// 1 is faster). Needs sqlite3.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_store/folder_store.h"
#include "folder_store/global_tags.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_data/property_batches.h"
#include "folder_store/workspace_data/value_reads.h"
#include "folder_store/workspace_data/value_writes.h"
#include "support/must.h"
#include "support/scratch_dir.h"
#include "support/timing.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using namespace quorex;
using namespace quorex::workspace;
using Clock = std::chrono::steady_clock;
using bench::must;
using bench::seconds_of;

constexpr int kMembers = 10'000;
// Ten mutations make a batch: tags, rating and calendar, then one for each of the 10 - 3 = 7 local
// text properties. A fourth global value in the batch would need the 3 changed too.
constexpr int kBatch = 10;
constexpr int kLocalProperties = kBatch - 3;

[[noreturn]] void stop(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Builds the id from the index, so the setup, the writes and the shell scripts name the same
// property without a lookup. %012d pads the last group: 3 gives
// b0000000-0000-4000-8000-000000000003, 36 characters that fit the buffer with their terminator.
std::string local_property(int i) {
  char text[40];
  std::snprintf(text, sizeof text, "b0000000-0000-4000-8000-%012d", i);
  return text;
}

std::string file_name(int i) { return "file-" + std::to_string(i) + ".txt"; }

// The bundle, its profile and the copy the shell works on.
struct Workspace {
  // Declared first because content and copy are initialised from scratch.root. Members are
  // destroyed in reverse order, so db and store also go before the directory object they live
  // under.
  bench::Scratch scratch;
  folder_store::FolderStore store;
  sqlite::Database db;
  WorkspaceDescriptor descriptor;
  fs::path content = scratch.root / "content";
  fs::path copy = scratch.root / "peer.db";
  // Kept in the order in which the setup commit reports its changes. The shell scripts take entry
  // i for the i-th value, while our own calls name the file by file_name(i).
  std::vector<std::string> member_ids;
  Uuid tag;

  Workspace() {
    // The variables are replaced before the profile is opened, so code that looks them up from
    // here on finds directories under the scratch root. They stay set for the whole process, and
    // the next Workspace points them at its own scratch root.
    for (const char* name : {"QUOREX_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      fs::path dir = scratch.root / name;
      fs::create_directories(dir);
      ::setenv(name, dir.c_str(), 1);
    }
    auto opened = folder_store::open_folder_store(scratch.root / "QUOREX_HOME");
    if (!opened) stop("cannot open the profile");
    store = std::move(*opened);
    fs::create_directories(scratch.root / "stage");
    fs::create_directories(content);
    fs::path bundle = content / ".quorex";
    auto created = sf::create_structured_folder_database({.saved_views = {},
                                                          .display_name = std::nullopt,
                                                          .staging_root = scratch.root / "stage",
                                                          .folder_id = Uuid::random_v4(),
                                                          .store_generation = Uuid::random_v4(),
                                                          .created_at_unix_ms = 1'700'000'000'000,
                                                          .header = std::nullopt,
                                                          .final_root = bundle});
    if (!created) stop("cannot create the bundle");
    auto connection = sf::open_structured_folder_database(bundle);
    if (!connection) stop("cannot open the bundle");
    // The connection is moved into the member because the opened bundle around it is a local that
    // ends with this constructor.
    db = std::move(connection->bundle.connection);
    descriptor = {Uuid::random_v4().to_string(), content.native(), "portable", bundle.native()};

    // One commit carries the whole setup: 3 slots, 7 properties and 10,000 members, 10,010
    // mutations in all. None of it falls inside a timed section.
    std::vector<sf::StructuredDomainMutation> setup;
    for (sf::GlobalSlot slot : {sf::GlobalSlot::Tags, sf::GlobalSlot::Rating, sf::GlobalSlot::Calendar}) {
      setup.push_back(sf::mutation::EnableGlobalPropertySlot{slot});
    }
    for (int p = 0; p < kLocalProperties; ++p) {
      setup.push_back(sf::mutation::CreateProperty{parse_uuid(local_property(p)).value(), "p" + std::to_string(p),
                                                   "P" + std::to_string(p), PropertyType::Text});
    }
    for (int i = 0; i < kMembers; ++i) {
      setup.push_back(sf::mutation::EnsureMember{.relative_path = file_name(i), .basename = file_name(i)});
    }
    // The slots and properties were committed in the same list, so a change that names no member
    // is passed over here.
    for (const auto& change : must(sf::commit_structured_mutations(db, std::move(setup)))) {
      if (change.member_id) member_ids.push_back(change.member_id->to_string());
    }
    // The tag goes into the profile's store, not through the bundle's connection. The batch script
    // therefore has to insert a row for it into the shell's copy.
    auto stored = folder_store::upsert_global_tag(
        store, folder_store::GlobalTagUpsert{Uuid::random_v4(), "work", std::nullopt, std::nullopt, 1, Uuid::random_v4()},
        1);
    if (!stored) stop("cannot store the global tag");
    tag = stored->tag_id;
    fs::copy_file(bundle / "metadata.db", copy);
  }

  std::string path(int i) const { return (content / file_name(i)).native(); }

  // CPU seconds of the last shell run, its own and the sh that started it.
  mutable double shell_cpu = 0;

  double shell(const std::string& script_body) const {
    fs::path script = scratch.root / "script.sql";
    std::ofstream(script) << "PRAGMA foreign_keys = ON;\nPRAGMA synchronous = FULL;\n" << script_body;
    std::string command = "sqlite3 '" + copy.native() + "' < '" + script.native() + "' > /dev/null";
    // RUSAGE_CHILDREN counts a child once it has been waited for. std::system waits for its sh, so
    // the difference around the call is this run's share.
    const double cpu_before = children_cpu_seconds();
    double wall = seconds_of([&] {
      if (std::system(command.c_str()) != 0) stop("the sqlite3 script failed");
    });
    shell_cpu = children_cpu_seconds() - cpu_before;
    return wall;
  }

  // A running total over all finished children of the process, user plus system time; only the
  // difference of two readings says something about one run. A time of 1 s and 250,000 µs becomes
  // 1.25.
  static double children_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
};

// Appended once per value, not once per transaction: a batch of ten raises the revision ten times
// before its single COMMIT.
const char* kAdvance = "UPDATE workspace_state SET commit_revision = commit_revision + 1 WHERE singleton = 1;\n";

// Replaces the member's value in one slot. The DELETE comes first because the batches set ratings
// on members that already have one from the one-by-one run. The values must begin with the
// value_kind literal and then match columns in order: "real_value" goes with "'real', 4.5".
std::string slot_insert(const std::string& member, const char* slot, const std::string& columns,
                        const std::string& values) {
  return "DELETE FROM member_scalar_values WHERE member_id = '" + member + "' AND global_slot = '" + slot +
         "';\nINSERT INTO member_scalar_values (member_id, global_slot, value_kind, " + columns +
         ", value_revision) VALUES ('" + member + "', '" + slot + "', " + values + ", 1);\n";
}

// Clears the property's rows from both the scalar and the option table before inserting, so the
// shell pays for two deletes and one insert per text value.
std::string text_insert(const std::string& member, const std::string& property, int i) {
  std::string where = "member_id = '" + member + "' AND property_id = '" + property + "'";
  return "DELETE FROM member_scalar_values WHERE " + where + ";\nDELETE FROM member_option_values WHERE " + where +
         ";\nINSERT INTO member_scalar_values (member_id, property_id, value_kind, text_value, value_revision)"
         " VALUES ('" + member + "', '" + property + "', 'text', 'value " + std::to_string(i) + "', 1);\n";
}

void report(benchmark::State& state, const char* what, double ours, double peer) {
  // The counters are assigned, not added up. When a benchmark runs several iterations they end
  // with the last one's figures, while each iteration still prints its own line.
  state.counters[std::string(what) + "_s"] = ours;
  state.counters[std::string(what) + "_sqlite3_s"] = peer;
  state.counters[std::string(what) + "_ratio"] = ours / peer;
  std::printf("%-26s quorex %8.3f s   sqlite3 %8.3f s   ratio %6.2f\n", what, ours, peer, ours / peer);
  std::fflush(stdout);
}

// Counts the calling thread alone; work that a measured call hands to another thread would not
// show up in the figure.
double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Every value of the workspace read at once, beside the shell listing the same three tables;
// the CPU figures, less moved by other work on the machine than the wall times, follow.
void report_read_all_values(benchmark::State& state, Workspace& w) {
  std::size_t files = 0;
  const double cpu_before = thread_cpu_seconds();
  double read_all = seconds_of([&] { files = must(read_all_property_values(w.db, w.descriptor)).size(); });
  const double read_all_cpu = thread_cpu_seconds() - cpu_before;
  // Holds only if every member has at least one value. Both callers see to that by giving all
  // 10,000 members a rating before they read.
  if (files != static_cast<std::size_t>(kMembers)) stop("read all values missed members");
  // The shell runs while the arguments of this call are evaluated and leaves its CPU time in
  // w.shell_cpu. The report below reads it from there, so no other shell run may come between the
  // two.
  report(state, "read_all_values", read_all,
         w.shell("SELECT m.relative_path, s.* FROM members m JOIN member_scalar_values s USING (member_id)"
                 " WHERE m.lifecycle = 'active';\n"
                 "SELECT m.relative_path, o.* FROM members m JOIN member_option_values o USING (member_id)"
                 " WHERE m.lifecycle = 'active';\n"
                 "SELECT m.relative_path, r.* FROM members m JOIN relations r ON r.source_member_id = m.member_id"
                 " WHERE m.lifecycle = 'active';\n"));
  report(state, "read_all_values_cpu", read_all_cpu, w.shell_cpu);
}

void BM_WorkspaceValues(benchmark::State& state) {
  for (auto _ : state) {
    // Built anew in each iteration, so the writes start from members without values. The
    // benchmark's own time includes this setup; the counters cover just the timed sections.
    Workspace w;

    double one_by_one = seconds_of([&] {
      for (int i = 0; i < kMembers; ++i) {
        PropertyValue rating;
        // Cycles through 1 to 5: member 7 gets 7 % 5 + 1 = 3. The script below uses the same
        // formula, so both sides store equal ratings.
        rating.valueNumber = i % 5 + 1;
        must(set_file_property_value(w.store, w.db, w.descriptor, w.path(i), file_name(i), "rating", rating));
      }
    });
    // The script text is put together outside any timed section. Each value gets its own BEGIN and
    // COMMIT, to match one commit per call on our side.
    std::string body;
    for (int i = 0; i < kMembers; ++i) {
      body += "BEGIN;\n" +
              slot_insert(w.member_ids[i], "rating", "integer_value", "'integer', " + std::to_string(i % 5 + 1)) +
              kAdvance + "COMMIT;\n";
    }
    report(state, "set_one_by_one", one_by_one, w.shell(body));

    const std::string tags = R"({"selectedOptions":[")" + w.tag.to_string() + R"("]})";
    double batches = seconds_of([&] {
      // 10,000 / 10 = 1,000 batches, each for a different file, so only the first 1,000 members
      // are touched. Their ratings from the first run are replaced by 4.5.
      for (int b = 0; b < kMembers / kBatch; ++b) {
        std::vector<WorkspacePropertyValueMutation> mutations;
        PropertyValue rating, calendar, tag;
        rating.valueNumber = 4.5;
        // One day in milliseconds per batch: b = 2 gives 172,800,000. The LL keeps the product in
        // 64 bits, as from b = 25 (2,160,000,000) it no longer fits a 32-bit int.
        calendar.valueDate = 86'400'000LL * b;
        tag.selectedOptions = {w.tag.to_string()};
        mutations.push_back({"tags", tag});
        mutations.push_back({"rating", rating});
        mutations.push_back({"calendar", calendar});
        for (int p = 0; p < kLocalProperties; ++p) {
          PropertyValue text;
          text.valueText = "value " + std::to_string(b);
          mutations.push_back({local_property(p), text});
        }
        must(apply_property_mutations_atomic(w.store, w.db, w.descriptor, w.path(b), file_name(b), mutations));
      }
    });
    // Stands ahead of the batches, in a transaction of its own, so that the tag's row exists
    // before the first option row names it.
    body = "INSERT INTO global_tag_capsules (tag_id, origin_profile_id, definition_revision, label, icon, color_json,"
           " updated_at_unix_ms) VALUES ('" + w.tag.to_string() + "', '" + Uuid::random_v4().to_string() +
           "', 1, 'work', NULL, NULL, 1);\n";
    for (int b = 0; b < kMembers / kBatch; ++b) {
      const std::string& m = w.member_ids[b];
      body += "BEGIN;\nDELETE FROM member_option_values WHERE member_id = '" + m +
              "' AND global_slot = 'tags';\nINSERT INTO member_option_values (member_id, global_slot, tag_id) VALUES ('" +
              m + "', 'tags', '" + w.tag.to_string() + "');\n" + kAdvance +
              slot_insert(m, "rating", "real_value", "'real', 4.5") + kAdvance +
              slot_insert(m, "calendar", "unix_ms_value, include_time",
                          "'unix-ms', " + std::to_string(86'400'000LL * b) + ", 0") + kAdvance;
      for (int p = 0; p < kLocalProperties; ++p) body += text_insert(m, local_property(p), b) + kAdvance;
      body += "COMMIT;\n";
    }
    report(state, "set_in_batches_of_ten", batches, w.shell(body));

    report_read_all_values(state, w);

    // 10,000 requested cells: BM_RequestedCells in bench/workspace_cells_bench.cpp.
  }
}
BENCHMARK(BM_WorkspaceValues)->Iterations(1)->Unit(benchmark::kSecond);

// The read alone, on the same values written in one commit: runs in seconds.
void BM_WorkspaceReadAllValues(benchmark::State& state) {
  Workspace w;
  std::vector<sf::StructuredDomainMutation> values;
  for (int i = 0; i < kMembers; ++i) {
    Uuid member = parse_uuid(w.member_ids[i]).value();
    values.push_back(sf::mutation::SetGlobalScalar{.member_id = member, .slot = sf::GlobalSlot::Rating,
                                                   .value = std::int64_t{i % 5 + 1}});
    if (i < kMembers / kBatch) {
      for (int p = 0; p < kLocalProperties; ++p) {
        values.push_back(sf::mutation::SetCell{.member_id = member,
                                               .property_id = parse_uuid(local_property(p)).value(),
                                               .value = "value " + std::to_string(i)});
      }
    }
  }
  must(sf::commit_structured_mutations(w.db, std::move(values)));
  // The constructor's copy predates these values, so it is replaced. Without overwrite_existing,
  // copy_file would fail on the file already there.
  fs::copy_file(w.descriptor.storageRoot + "/metadata.db", w.copy, fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    report_read_all_values(state, w);
  }
}
BENCHMARK(BM_WorkspaceReadAllValues)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
