// The Steam game preview's scan of one game on a generated 200 MB appinfo.vdf (20,000 entries
// of 10 KB, the wanted one last): the first look-up scans the file, the next come from the cache.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "services/steam/library_scan.h"
#include "support/scratch_dir.h"
#include "support/timing.h"

namespace {

namespace fs = std::filesystem;

// Low byte first, whatever the machine's own order: 0x07564428 becomes the bytes 28 44 56 07.
std::string le32(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// One entry: 60 skipped bytes and a node body of one "common" object padded to `size` bytes.
std::string entry(std::uint32_t id, std::size_t size) {
  // The zero bytes are added as single characters because a zero inside a C string literal would
  // end it there and lose the rest.
  std::string body = std::string(1, '\0') + "common" + '\0' + "\x01" + "name" + '\0' + "Game " + std::to_string(id) +
                     '\0' + "\x01" + "type" + '\0' + "Game" + '\0';
  const std::size_t fixed = 60 + body.size() + 1 + 6 + 1 + 2;
  // The sizes are unsigned, so a `size` below `fixed` would wrap round to a huge count; the test
  // gives no padding instead.
  body += "\x01" + std::string("pad") + '\0' + std::string(size > fixed ? size - fixed : 0, 'p') + '\0';
  body += "\x08\x08";
  const std::string bytes = std::string(60, '\0') + body;
  // The length counts what follows it, the 60 bytes and the body, so a reader can step from entry
  // to entry without parsing the bodies.
  return le32(id) + le32(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

void BM_SteamScanOnLargeAppInfo(benchmark::State& state) {
  quorex::bench::Scratch scratch;
  const auto lib = scratch.root / "Lib";
  const auto game = lib / "steamapps" / "common" / "Game";
  fs::create_directories(game);
  fs::create_directories(lib / "appcache");
  constexpr std::uint32_t kEntries = 20'000;
  {
    int fd = ::open((lib / "appcache" / "appinfo.vdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string header = le32(0x07564428) + le32(1);
    (void)::write(fd, header.data(), header.size());
    // Ids start at 1, since a zero in the place of an id closes the list below.
    for (std::uint32_t id = 1; id <= kEntries; ++id) {
      const auto bytes = entry(id, 10'000);
      (void)::write(fd, bytes.data(), bytes.size());
    }
    const auto end = le32(0);
    (void)::write(fd, end.data(), end.size());
    ::close(fd);
  }
  int fd = ::open((game / "steam_appid.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The id of the last entry written, so a scan from the front passes all the others first.
  const std::string id = std::to_string(kEntries);
  (void)::write(fd, id.data(), id.size());
  ::close(fd);

  const std::vector<fs::path> no_defaults;
  std::string name;
  // Timed before the loop and before any other look-up of this game, since a later one would be
  // answered from the cache.
  const double first = quorex::bench::seconds_of([&] {
    name = quorex::steam::scan_steam_library(game.string(), no_defaults)->name.value_or("");
  });
  // Shows that the scan reached the wanted entry, "Game 20000"; without it, a look-up that found
  // nothing would pass as a quick one.
  if (name != "Game " + id) return state.SkipWithError(("unexpected name: " + name).c_str());
  double cached = 0;
  for (auto _ : state) {
    // The best of five, to leave out runs that something else on the machine slowed down.
    cached = quorex::bench::best_seconds_of(5, [&] { (void)quorex::steam::scan_steam_library(game.string(), no_defaults); });
  }
  state.counters["file_mb"] = static_cast<double>(fs::file_size(lib / "appcache" / "appinfo.vdf")) / 1e6;
  state.counters["first_ms"] = first * 1000;
  state.counters["cached_ms"] = cached * 1000;
}
BENCHMARK(BM_SteamScanOnLargeAppInfo)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
