// The SQLite preview's page deep in a 10-million-row table against the sqlite3 shell reading
// the same page (its start-up included, as the preview's open is). Needs about 400 MiB free
// in the temporary folder.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "services/metadata/sqlite_preview.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRows = 10'000'000;
// Leaves 1,000 rows after the offset, so a page of 100 is always full: ids 9,999,001 to 9,999,100.
constexpr std::int64_t kOffset = kRows - 1'000;
constexpr std::int64_t kLimit = 100;

fs::path fresh_folder() {
  // A string and not a literal, because `mkdtemp` replaces the X's in place.
  std::string pattern = (fs::temp_directory_path() / "quorex-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

bool make_table(const fs::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  // Journal and syncs are off to make the filling quick; a crash could ruin the file, which is
  // thrown away anyway. The 10000000 in the SQL has to change together with `kRows`, or the deep
  // page comes back short.
  bool ok = sqlite3_exec(db,
                         "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                         "CREATE TABLE rows (id INTEGER PRIMARY KEY, name TEXT, value REAL, data BLOB);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000000) "
                         "INSERT INTO rows SELECT i, 'row ' || i, i * 0.5, randomblob(8) FROM n;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The median of five runs, in seconds.
double median_of(const std::function<bool()>& work) {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) {
    const auto started = std::chrono::steady_clock::now();
    // One failed run gives up the whole measurement, and -1 cannot be mistaken for a time.
    if (!work()) return -1;
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(runs.begin(), runs.end());
  // The third of five sorted times, so one slow run does not count: 0.9, 0.4, 0.5, 0.6 and 0.5
  // give 0.5.
  return runs[2];
}

void BM_SqlitePreviewDeepPage(benchmark::State& state) {
  const fs::path base = fresh_folder();
  const fs::path db = base / "big.db";
  if (!make_table(db)) {
    state.SkipWithError("could not make the table");
    return;
  }
  for (auto _ : state) {
    const double ours = median_of([&] {
      auto page = quorex::metadata::sqlite_preview_query_table(db.string(), "rows", kLimit, kOffset);
      // A page with fewer rows than asked for counts as a failed run, so a fast wrong answer is
      // not timed.
      return page && page->rows.size() == static_cast<std::size_t>(kLimit);
    });
    const std::string command = fmt::format("sqlite3 -json '{}' 'SELECT * FROM rows LIMIT {} OFFSET {}' >/dev/null",
                                            db.string(), kLimit, kOffset);
    const double theirs = median_of([&] { return std::system(command.c_str()) == 0; });
    // A failed shell run gives -1, for which the ratio is 0.
    const double ratio = theirs > 0 ? ours / theirs : 0;
    state.counters["deep_page_vs_sqlite3"] = ratio;
    // The label is fixed text and does not follow `kOffset`.
    std::printf("%-28s quorex %.3f s; %-10s %.3f s; ratio %.3f\n", "page at row 9,999,000", ours, "sqlite3", theirs,
                ratio);
  }
  std::error_code ignored;
  fs::remove_all(base, ignored);
}
// One iteration already holds five runs of each side, so the figures to read are the counter and
// the printed line, not the benchmark's own time.
BENCHMARK(BM_SqlitePreviewDeepPage)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
