// Installs a plug-in whose main.js fills the channel's 16 MiB body through the command
// channel, beside cp -r of the same files followed by sync, and lists 100 installed
// plug-ins beside ls of the plugins folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/loopback_channel.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The value is 16,777,216 bytes. The benchmark builds a request of exactly this size.
constexpr std::size_t kBodyLimit = std::size_t{16} << 20;

const std::string kManifest =
    R"({"id":"acme.big","name":"Big","version":"1.0.0","minAppVersion":"0.1.0","pluginApiVersion":"1.0.0","author":"Bench","description":"A large module"})";

// A temporary Quorex Home for the whole run; the channel reads QUOREX_HOME on every call.
struct BenchHome {
  fs::path root;
  // The home is a subfolder of root, which leaves room beside it for the source and peer folders.
  // The variable is overwritten if set, so each benchmark's BenchHome replaces the path of the one
  // before.
  BenchHome() {
    std::string pattern = (fs::temp_directory_path() / "quorex-plugin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    ::setenv("QUOREX_HOME", (root / "home").c_str(), 1);
  }
  ~BenchHome() {
    // Removal errors are dropped, so the destructor does not throw.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void run_shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

std::string quoted(const fs::path& path) { return "'" + path.native() + "'"; }

// A module of plain ASCII with nothing JSON escapes, so that its JSON string is its own size.
std::string module_text(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  const std::string line = "export const value = 'abcdefghijklmnopqrstuvwxyz0123456789'; ";
  while (text.size() + line.size() <= bytes) text += line;
  // Spaces fill the rest, so the length is exactly `bytes`. For 100 bytes that is one line of 61
  // and 39 spaces.
  text.append(bytes - text.size(), ' ');
  return text;
}

// The id is a parameter while the manifest text stays the same, so a caller can send an id that
// differs from the manifest's.
std::string install_body(const std::string& main_js, const std::string& id = "acme.big") {
  nlohmann::json body = {{"pluginId", id},
                         {"files", nlohmann::json::array({{{"filename", "manifest.json"}, {"content", kManifest}},
                                                          {{"filename", "main.js"}, {"content", main_js}}})}};
  return body.dump();
}

void BM_InstallLargePlugin(benchmark::State& state) {
  BenchHome home;
  quorex::bench::LoopbackChannel channel;
  // The size of the body with an empty main.js is the cost of everything around it. Subtracting it
  // from the limit gives the module's length: an envelope of 500 bytes would leave 16,776,716.
  const std::size_t envelope = install_body("").size();
  const std::string main_js = module_text(kBodyLimit - envelope);
  const auto request = channel.request("install_plugin_files_cmd", install_body(main_js));
  // Holds only while main.js gains no bytes from JSON escaping; a character in module_text that
  // needs escaping would be caught here.
  if (request.body().size() != kBodyLimit) return state.SkipWithError("the request is not the size of the body limit");
  // The same body refused by the id check: what the channel and the argument reading cost.
  const auto refused = channel.request("install_plugin_files_cmd", install_body(main_js, "Acme.big"));
  fs::create_directories(home.root / "source");
  std::ofstream(home.root / "source" / "manifest.json", std::ios::binary) << kManifest;
  std::ofstream(home.root / "source" / "main.js", std::ios::binary) << main_js;
  for (auto _ : state) {
    ::sync();
    // The sync just before the clock starts writes out what earlier steps left in memory, so that
    // work is not charged to the install.
    auto start = Clock::now();
    auto response = channel.round_trip(request);
    const double ours = seconds_since(start);
    if (response.result_int() != 200) return state.SkipWithError(response.body().c_str());
    // The install is finalized before the next pass sends the same id again, and its time is not
    // counted.
    channel.round_trip(channel.request("finalize_plugin_install_cmd", R"({"pluginId":"acme.big"})"));
    start = Clock::now();
    channel.round_trip(refused);
    const double channel_only = seconds_since(start);
    // The old copy has to go first: with an existing target, cp -r would put the files in
    // peer/source instead of making peer anew.
    fs::remove_all(home.root / "peer");
    ::sync();
    start = Clock::now();
    // The sync is part of the timed command, so the copy is measured until its data is written out
    // and not just until it is in memory.
    run_shell("cp -r " + quoted(home.root / "source") + " " + quoted(home.root / "peer") + " && sync");
    const double peer = seconds_since(start);
    // Counters are assigned and not added up, so the figures reported are those of the last of the
    // three passes.
    state.counters["main_js_bytes"] = static_cast<double>(main_js.size());
    state.counters["quorex_s"] = ours;
    state.counters["channel_s"] = channel_only;
    state.counters["peer_s"] = peer;
    state.counters["ratio"] = ours / peer;
  }
}
BENCHMARK(BM_InstallLargePlugin)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ListHundredPlugins(benchmark::State& state) {
  BenchHome home;
  quorex::bench::LoopbackChannel channel;
  // The plug-in folders are written straight into the home, without the install command, since
  // only the listing is measured.
  const fs::path plugins = home.root / "home" / "plugins";
  for (int i = 0; i < 100; ++i) {
    const fs::path folder = plugins / ("vendor" + std::to_string(i) + ".plugin");
    fs::create_directories(folder);
    std::ofstream(folder / "manifest.json") << "{}";
    std::ofstream(folder / "main.js") << "export default {};";
  }
  const auto request = channel.request("list_installed_plugins_cmd", "{}");
  constexpr int kRounds = 200;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      auto response = channel.round_trip(request);
      // Asks for at least 16 bytes per plug-in, 1,600 in all, so an empty or much shortened list
      // ends the benchmark.
      if (response.body().size() < 100 * 16) return state.SkipWithError(response.body().c_str());
    }
    // Both sides are means over 200 rounds. Each round of the peer also pays for starting a shell
    // and ls.
    const double ours = seconds_since(start) / kRounds;
    start = Clock::now();
    for (int i = 0; i < kRounds; ++i) run_shell("ls -1 " + quoted(plugins) + " > /dev/null");
    const double peer = seconds_since(start) / kRounds;
    state.counters["quorex_ms"] = ours * 1e3;
    state.counters["peer_ms"] = peer * 1e3;
    state.counters["ratio"] = ours / peer;
  }
}
// One iteration is enough, as it already holds 200 rounds for each side.
BENCHMARK(BM_ListHundredPlugins)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
