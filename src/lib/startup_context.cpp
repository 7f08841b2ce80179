/*
 * Turns the configuration and capability JSON built into the program into one
 * shell::StartupContext, and draws the window icon by arithmetic. build_startup_context starts a
 * thread whose run_job calls build_context; the result comes back through a ThreadJob on the
 * caller's stack, which the join keeps alive long enough. Bad JSON is thrown inside build_context
 * and leaves it as an ordinary failure.
 */
#include "lib/startup_context.h"

#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace quorex::config {
std::string_view app_config_json();
std::string_view capabilities_json();
}  // namespace quorex::config

namespace quorex::lib {

namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// `at` throws for a missing key and the conversions throw for a wrong type; the catch below turns
// either into a failure, so no half-filled context is answered.
Result<shell::StartupContext> build_context(const shell::AssetTable& assets) {
  shell::StartupContext context;
  try {
    context.config = nlohmann::json::parse(config::app_config_json());
    const auto& config = context.config;
    context.identity = shell::AppIdentity{config.at("productName"), config.at("version"), config.at("identifier"),
                                          config.at("description"), config.at("authors")};
    for (const auto& window : config.at("app").at("windows")) {
      // Only an explicit "create": false leaves a window out; without the key it is kept.
      if (!window.value("create", true)) continue;
      shell::WindowOptions options;
      // The label has no default, so one window without it fails the whole context. An entry with
      // a label alone becomes a visible, decorated 800 by 600 window at "/".
      options.label = window.at("label");
      options.url = window.value("url", "/");
      options.title = window.value("title", "Quorex");
      options.width = window.value("width", 800.0);
      options.height = window.value("height", 600.0);
      options.center = window.value("center", false);
      options.visible = window.value("visible", true);
      options.decorations = window.value("decorations", true);
      options.resizable = window.value("resizable", true);
      options.transparent = window.value("transparent", false);
      options.drag_drop = window.value("dragDropEnabled", true);
      context.windows.push_back(std::move(options));
    }
    const auto& updater = config.at("plugins").at("updater");
    // Read even when the environment variable replaces the list, so the configuration must have
    // the key either way.
    context.updater.endpoints = updater.at("endpoints").get<std::vector<std::string>>();
    // One address in place of the built-in ones: a local update server, or a test's.
    if (const char* endpoint = std::getenv("QUOREX_UPDATE_ENDPOINT"); endpoint != nullptr && *endpoint != '\0')
      context.updater.endpoints = {endpoint};
    context.updater.pubkey = updater.at("pubkey");
    // Malformed JSON throws here, while tables that from_json refuses come back as a failed
    // result; both need handling.
    auto capabilities = shell::CapabilityTables::from_json(nlohmann::json::parse(config::capabilities_json()));
    if (!capabilities) return fail(capabilities.error());
    context.capabilities = std::move(*capabilities);
  } catch (const std::exception& e) {
    return fail(std::string("Invalid application configuration: ") + e.what());
  }
  context.default_icon = default_window_icon();
  // Only the address is kept: the asset table must outlive the context.
  context.assets = &assets;
  return context;
}

// Shared by the two threads without a lock, because the caller reads `result` only after the join.
struct ThreadJob {
  const shell::AssetTable* assets;
  Result<shell::StartupContext> result = fail("the context thread did not run");
};

void* run_job(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  job->result = build_context(*job->assets);
  return nullptr;
}

}  // namespace

Result<shell::StartupContext> build_startup_context(const shell::AssetTable& assets) {
  ThreadJob job{&assets};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackSize);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) return fail("unable to create thread with 8MiB stack");
  // Linux allows 15 characters in a thread name; this one has 11. The handle stays valid even if
  // the thread has already ended, since it is not joined yet.
  pthread_setname_np(thread, "gen-context");
  pthread_join(thread, nullptr);
  // A member of a local is not moved implicitly on return, hence the explicit move.
  return std::move(job.result);
}

std::array<std::uint8_t, 32 * 32 * 4> default_window_icon() {
  // A ring with a tail: the letter Q in the product's blue, on transparency.
  std::array<std::uint8_t, 32 * 32 * 4> pixels{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Distances run from the point (15, 15) to the pixel's middle: x = 26, y = 14 gives 11.5 and
      // -0.5, so r is about 11.51 and the pixel is in the ring.
      const double dx = x + 0.5 - 15.0, dy = y + 0.5 - 15.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      const bool ring = r >= 8.5 && r <= 13.5;
      // Comes down to |x - y| <= 2 within the square 19 to 29, a diagonal band: (25, 27) is in,
      // (25, 28) is out.
      const bool tail = x >= 19 && x <= 29 && y >= 19 && y <= 29 && std::abs((x - 19) - (y - 19)) <= 2;
      if (!ring && !tail) continue;
      // Rows follow each other, four bytes a pixel: x = 2, y = 1 starts at (32 + 2) * 4 = 136.
      // Skipped pixels keep their zeros, alpha included.
      auto* p = &pixels[(y * 32 + x) * 4];
      p[0] = 0x2f;
      p[1] = 0x6f;
      p[2] = 0xeb;
      p[3] = 0xff;
    }
  }
  return pixels;
}

}  // namespace quorex::lib
