// Opens a bundle of 1,000 and of 100,000 members and toggles its folder header (one presentation
// write), beside `sqlite3 metadata.db "PRAGMA quick_check; PRAGMA foreign_key_check"` on the
// same file. Needs sqlite3.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/sqlite/database.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/bundle_schema.h"
#include "folder_store/structured/presentation_write.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using Clock = std::chrono::steady_clock;

using quorex::bench::Scratch;

// A bundle made by the store itself, then filled with `members` members in one transaction.
fs::path make_bundle(const fs::path& dir, int members) {
  // Only the staging folder is made here. The .quorex folder is left to the creation call, and the
  // database is opened there afterwards.
  fs::create_directories(dir / ".stage");
  sf::StructuredFolderCreation creation{.display_name = "Bench",
                                        .staging_root = dir / ".stage",
                                        .folder_id = quorex::Uuid::random_v4(),
                                        .store_generation = quorex::Uuid::random_v4(),
                                        .created_at_unix_ms = 1,
                                        .final_root = dir / ".quorex"};
  if (!sf::create_structured_folder_database(creation)) std::abort();
  auto db = quorex::sqlite::Database::open(dir / ".quorex" / "metadata.db", {}).value();
  // Without an explicit transaction SQLite would commit each insert by itself, which for 100,000
  // rows would make the setup very slow.
  if (!db.execute("BEGIN")) std::abort();
  // Prepared once and run for each member. Only the id, the path and the basename are bound; the
  // other columns hold the same constants in each row.
  auto insert = db.prepare(
                      "INSERT INTO members (member_id, relative_path, basename, member_kind, lifecycle,"
                      " entity_revision, catalog_revision, observed_size, observed_mtime_unix_ms,"
                      " created_at_unix_ms, updated_at_unix_ms) VALUES (?1, ?2, ?3, 'file', 'active', 1, 1, 100, 1,"
                      " 1, 1)")
                    .value();
  for (int i = 0; i < members; ++i) {
    std::string name = "file-" + std::to_string(i) + ".txt";
    // The reset comes first because SQLite refuses to bind to a statement that has been stepped
    // and not reset. The chain stops at the first step that fails. Member 7 gets the path
    // docs/file-7.txt and the basename file-7.txt.
    if (!insert.reset() || !insert.bind_all(quorex::Uuid::random_v4().to_string(), "docs/" + name, name) ||
        !insert.run()) {
      std::abort();
    }
  }
  if (!db.execute("COMMIT")) std::abort();
  return dir / ".quorex";
}

// Returns only the time, so the work has to deal with its own failures; the callers below abort.
double seconds_of(const auto& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_OpenAndToggleHeader(benchmark::State& state) {
  Scratch scratch;
  // Built once per member count, before the loop, so the iterations share one bundle and its
  // creation is not timed.
  const fs::path root = make_bundle(scratch.root / "folder", static_cast<int>(state.range(0)));
  const std::string check = "sqlite3 '" + (root / "metadata.db").native() +
                            "' \"PRAGMA quick_check; PRAGMA foreign_key_check\" > /dev/null";
  for (auto _ : state) {
    double ours = seconds_of([&] {
      auto opened = sf::open_structured_folder_database(root);
      if (!opened) std::abort();
      auto current = sf::read_structured_presentation(root).value();
      // std::get throws if the stored presentation is of another kind than PresentationValid, so a
      // bad read cannot pass for a fast one.
      auto document = std::get<sf::PresentationValid>(current).document;
      // Copied out first because the document is moved in the write call, and the order in which
      // arguments are evaluated is not fixed.
      const std::uint64_t revision = document.presentationRevision;
      // Flipping the value that was just read means each iteration writes a real change: the
      // second pass undoes the first, and the third makes it again.
      document.folderHeader.fileHidden = !document.folderHeader.fileHidden;
      if (!sf::write_structured_presentation(opened->bundle, revision, std::move(document), sf::unix_now_ms())) {
        std::abort();
      }
    });
    // Runs after the toggle, on the file as that write left it. The time includes starting the
    // shell and sqlite3.
    double peer = seconds_of([&] {
      if (std::system(check.c_str()) != 0) std::abort();
    });
    // Plain assignments, so the counters show the last of the three iterations and not an average.
    state.counters["quorex_s"] = ours;
    state.counters["sqlite3_s"] = peer;
    state.counters["ratio"] = ours / peer;  // below 1: faster than the shell's checks alone
  }
}
BENCHMARK(BM_OpenAndToggleHeader)->Arg(1'000)->Arg(100'000)->ArgName("members")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
