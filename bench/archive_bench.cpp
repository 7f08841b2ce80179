// Archive extraction, creation and preview against the peer tools on the same data:
// a ZIP of 10,000 files (zip -qr, unzip -q), a 1 GiB tar.gz (tar, bsdtar), a 7z (7zz), and
// the preview of a 100,000-entry ZIP (unzip -l). Needs about 6 GiB free in the temporary folder.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "services/archive/archive_compress.h"
#include "services/archive/archive_extract.h"
#include "services/archive/archive_preview.h"

namespace {

namespace fs = std::filesystem;
namespace archive = quorex::services::archive;

// The shift is done in 64 bits because 6 << 30 is 6,442,450,944, which does not fit in a 32-bit
// int.
constexpr std::uint64_t kNeededBytes = std::uint64_t{6} << 30;

// mkdtemp rewrites the six X's in place, so the pattern has to be a writable string that ends in
// them, and after the call it holds the real path. A failure aborts the run, since no benchmark
// can go on without a folder. The caller owns the folder and removes it.
fs::path fresh_folder() {
  std::string pattern = (fs::temp_directory_path() / "quorex-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// On false the state is already marked as skipped, so the caller must return at once, before it
// makes a folder. A statvfs that fails counts as too little space.
bool enough_disk(benchmark::State& state) {
  struct statvfs info {};
  // f_bavail counts free blocks in units of f_frsize, and the cast keeps the product in 64 bits.
  // With 4,096-byte blocks, 1,572,864 free blocks are exactly 6 GiB and still pass, because the
  // test is a strict less-than.
  if (::statvfs(fs::temp_directory_path().c_str(), &info) != 0 ||
      static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize < kNeededBytes) {
    state.SkipWithError("needs 6 GiB free in the temporary folder");
    return false;
  }
  return true;
}

// Gives wall-clock seconds, or -1 when the work returns false. A peer tool that is not installed
// therefore does not stop the benchmark; report() turns its -1 into a ratio of 0.
double timed(const std::function<bool()>& work) {
  const auto started = std::chrono::steady_clock::now();
  if (!work()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Output is thrown away so that printing to a terminal does not add to the time. In a "cd ... &&
// tool" command the redirection binds to the tool. Only exit status 0 counts as success, so a
// missing tool gives false.
bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Single quotes keep spaces and $ away from the shell. The path itself must hold no single quote,
// which would end the quoting early.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Text that compresses about as well as source code does.
std::string sample_text(std::size_t size, unsigned seed) {
  static const char* words[] = {"archive ", "folder ", "entry ", "quorex ", "password ", "stream ", "\n", "value = 42; "};
  // Seeded from the argument alone, so the same size and seed give the same text on each run, and
  // different seeds keep the files from being copies of one another.
  std::mt19937 random(seed);
  std::string out;
  out.reserve(size);
  // The last piece added may run past the wanted size; the resize below cuts it back, so the
  // result is exactly size bytes long.
  while (out.size() < size) {
    out += words[random() % 8];
    // About one word in sixteen is followed by a random number, which breaks up the repetition of
    // the eight words and keeps the text from compressing too well.
    if (random() % 16 == 0) out += std::to_string(random());
  }
  out.resize(size);
  return out;
}

// A ratio below 1 means quorex was faster. A peer time of -1 or 0 gives ratio 0 rather than a
// meaningless division. The counter's key joins both labels, so "tar.gz 1 GiB: create" can be
// reported against tar and against bsdtar without one overwriting the other.
void report(benchmark::State& state, const char* what, double ours, const char* peer, double theirs) {
  const double ratio = theirs > 0 ? ours / theirs : 0;
  state.counters[fmt::format("{}_vs_{}", what, peer)] = ratio;
  std::printf("%-28s quorex %.3f s; %-10s %.3f s; ratio %.3f\n", what, ours, peer, theirs, ratio);
}

void BM_Zip10kFiles(benchmark::State& state) {
  if (!enough_disk(state)) return;
  const fs::path base = fresh_folder();
  const fs::path src = base / "files";
  for (int i = 0; i < 10'000; ++i) {
    // Spreads the files over 50 folders of 200 each: i = 123 becomes d23/f00123.txt.
    const fs::path file = src / fmt::format("d{:02}", i % 50) / fmt::format("f{:05}.txt", i);
    fs::create_directories(file.parent_path());
    std::ofstream(file) << sample_text(2048, static_cast<unsigned>(i));
  }
  for (auto _ : state) {
    const double make = timed([&] { return archive::archive_compress({src.string()}, base / "ours.zip", archive::CompressFormat::Zip, std::nullopt).has_value(); });
    // zip runs from inside the base folder so that its entries are named files/... and not by the
    // full temporary path.
    const double zip = timed([&] { return shell("cd " + quoted(base) + " && zip -qr theirs.zip files"); });
    const double extract = timed([&] { return archive::archive_extract(base / "ours.zip", base / "x-ours", std::nullopt).has_value(); });
    // unzip reads the archive quorex made, so both extractors unpack the same bytes and differ
    // only in the tool.
    const double unzip = timed([&] { return shell("unzip -q " + quoted(base / "ours.zip") + " -d " + quoted(base / "x-unzip")); });
    // Only quorex's own ZIP times become the benchmark's time. The peers and the 7z runs below
    // show up in the counters and printed lines alone.
    state.SetIterationTime(make + extract);
    report(state, "zip 10,000 files: create", make, "zip -qr", zip);
    report(state, "zip 10,000 files: extract", extract, "unzip -q", unzip);

    const double make7 = timed([&] { return archive::archive_compress({src.string()}, base / "ours.7z", archive::CompressFormat::SevenZip, std::nullopt).has_value(); });
    const double a7 = timed([&] { return shell("cd " + quoted(base) + " && 7zz a -bd theirs.7z files"); });
    const double x7 = timed([&] { return archive::archive_extract(base / "ours.7z", base / "x7-ours", std::nullopt).has_value(); });
    const double x7zz = timed([&] { return shell("7zz x -bd -y -o" + quoted(base / "x7-7zz") + " " + quoted(base / "ours.7z")); });
    report(state, "7z 10,000 files: create", make7, "7zz a", a7);
    report(state, "7z 10,000 files: extract", x7, "7zz x", x7zz);
    // The error_code overloads do not throw when an archive is missing, for example when 7zz is
    // not installed. file_size then returns the largest uintmax_t value, and that is what gets
    // printed.
    std::error_code error;
    const auto ours7 = fs::file_size(base / "ours.7z", error);
    const auto theirs7 = fs::file_size(base / "theirs.7z", error);
    std::printf("%-28s quorex %llu bytes; 7zz a %llu bytes\n", "7z 10,000 files: size",
                static_cast<unsigned long long>(ours7), static_cast<unsigned long long>(theirs7));
  }
  fs::remove_all(base);
}
// One iteration only: the archive and folder names are fixed, so a second pass would meet the
// output of the first. UseManualTime makes the library take the value given to SetIterationTime.
BENCHMARK(BM_Zip10kFiles)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TarGz1GiB(benchmark::State& state) {
  if (!enough_disk(state)) return;
  const fs::path base = fresh_folder();
  const fs::path src = base / "data";
  fs::create_directories(src);
  for (int i = 0; i < 16; ++i) {
    std::ofstream out(src / fmt::format("part{:02}.txt", i), std::ios::binary);
    // 16 files of 16 blocks of 4 MiB make 1 GiB. The seed i * 16 + block runs from 0 to 255
    // without repeats (file 2, block 3 gives 35), so no two blocks share a seed.
    for (int block = 0; block < 16; ++block) out << sample_text(std::size_t{4} << 20, static_cast<unsigned>(i * 16 + block));
  }
  for (auto _ : state) {
    const double make = timed([&] { return archive::archive_compress({src.string()}, base / "ours.tar.gz", archive::CompressFormat::TarGz, std::nullopt).has_value(); });
    const double tar = timed([&] { return shell("cd " + quoted(base) + " && tar -czf theirs.tar.gz data"); });
    const double bsdtar = timed([&] { return shell("cd " + quoted(base) + " && bsdtar -czf bsd.tar.gz data"); });
    const double extract = timed([&] { return archive::archive_extract(base / "ours.tar.gz", base / "x-ours", std::nullopt).has_value(); });
    // tar and bsdtar want the folder given to -C to exist, so both are made here, outside the
    // timed calls.
    fs::create_directories(base / "x-tar");
    fs::create_directories(base / "x-bsd");
    const double untar = timed([&] { return shell("tar -xzf " + quoted(base / "ours.tar.gz") + " -C " + quoted(base / "x-tar")); });
    const double unbsd = timed([&] { return shell("bsdtar -xzf " + quoted(base / "ours.tar.gz") + " -C " + quoted(base / "x-bsd")); });
    state.SetIterationTime(make + extract);
    report(state, "tar.gz 1 GiB: create", make, "tar", tar);
    report(state, "tar.gz 1 GiB: create", make, "bsdtar", bsdtar);
    report(state, "tar.gz 1 GiB: extract", extract, "tar", untar);
    report(state, "tar.gz 1 GiB: extract", extract, "bsdtar", unbsd);
  }
  fs::remove_all(base);
}
BENCHMARK(BM_TarGz1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Preview100kEntries(benchmark::State& state) {
  if (!enough_disk(state)) return;
  const fs::path base = fresh_folder();
  const fs::path src = base / "many";
  for (int d = 0; d < 100; ++d) {
    const fs::path folder = src / fmt::format("d{:03}", d);
    fs::create_directories(folder);
    for (int i = 0; i < 999; ++i) std::ofstream(folder / fmt::format("f{:04}", i)) << i;
  }
  // 100 folders, 99,900 files and the top folder: 100,001 entries.
  if (!archive::archive_compress({src.string()}, base / "many.zip", archive::CompressFormat::Zip, std::nullopt)) {
    state.SkipWithError("could not make the ZIP");
    return;
  }
  for (auto _ : state) {
    // Filled in by the timed lambda through its reference capture, so the total can be reported
    // after the clock has stopped.
    std::uint64_t counted = 0;
    const double ours = timed([&] {
      const auto preview = archive::archive_preview(base / "many.zip", 500);
      counted = preview.entry_count_total;
      // A preview that carries a load error counts as a failed run, and timed() then returns -1.
      return !preview.load_error;
    });
    const double unzip = timed([&] { return shell("unzip -l " + quoted(base / "many.zip")); });
    state.SetIterationTime(ours);
    // Lets the reader check that the preview saw the 100,001 entries that the label names.
    state.counters["entries"] = static_cast<double>(counted);
    report(state, "preview 100,001 entries", ours, "unzip -l", unzip);
  }
  fs::remove_all(base);
}
BENCHMARK(BM_Preview100kEntries)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
