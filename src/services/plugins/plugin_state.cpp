/*
 * Loads and saves two JSON state files, the enabled plug-ins and the plug-in trust state. Both
 * kinds of load go through read_stored, which sorts the content into absent, text or not text, and
 * then through a parser. The two savers hold one shared lock from reading the old file to writing
 * the new one, while the loaders do not take it. A file that cannot be understood is an error to a
 * loader and stays in place; a saver first moves it aside.
 */
#include "services/plugins/plugin_state.h"

#include <algorithm>
#include <system_error>
#include <variant>

#include "core/durable_file.h"
#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/poison_mutex.h"
#include "core/quorex_home.h"
#include "core/utf8.h"
#include "json/indent.h"
#include "platform/file_ops.h"
#include "services/plugins/plugin_rules.h"
#include "core/staged_name.h"

namespace quorex::services::plugins {

namespace {

// 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB, and is the limit handed to each state file
// read.
constexpr std::size_t kStateFileLimit = std::size_t{64} << 20;

// Both files are read, changed and replaced under this one lock.
PoisonMutex<std::monostate>& state_lock() {
  static PoisonMutex<std::monostate> lock("Plugin state lock is poisoned");
  return lock;
}

// Runs `fn` (which answers a Status) holding the state lock.
template <class Fn>
Status under_state_lock(Fn&& fn) {
  Status outcome;
  // Two failures are kept apart: `held` carries the lock's own error, and `outcome` carries what
  // `fn` answered. The lock's error is returned in preference.
  auto held = state_lock().with([&](std::monostate&) { outcome = fn(); });
  if (!held) return fail(std::move(held).error());
  return outcome;
}

Result<std::filesystem::path> state_file(std::string_view name) {
  // The layout is ensured before the folder is asked for, so a failure there is returned before a
  // path is formed.
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  return QX_TRY(home::state_dir()) / name;
}

// What a stored file held: nothing, its text, text that is not UTF-8, or a read failure.
struct Stored {
  enum class Kind { absent, text, not_text } kind = Kind::absent;
  std::string bytes;
};

Result<Stored> read_stored(const std::filesystem::path& path) {
  std::error_code probe;
  if (!std::filesystem::exists(path, probe)) return Stored{};
  auto bytes = read_file_bytes(path, kStateFileLimit);
  if (!bytes) return fail(io_error_text(bytes.error()));
  const bool text = is_valid_utf8(*bytes);
  // The bytes are kept even when they are not UTF-8, so that a loader can describe the first bad
  // one.
  return Stored{text ? Stored::Kind::text : Stored::Kind::not_text, std::move(*bytes)};
}

// Keeps a file that is about to be replaced but could not be understood.
Status keep_damaged(const std::filesystem::path& path) {
  auto damaged = path;
  // This appends to the file name instead of adding a path component: "plugins.json" becomes
  // "plugins.json.damaged" in the same folder.
  damaged += ".damaged";
  if (auto moved = platform::rename_replacing(path, damaged); !moved) {
    return fail("Failed to keep " + path.string() + " as " + damaged.filename().string() + ": " +
                io_error_text(moved.error()));
  }
  return {};
}

Status write_state_file(const std::filesystem::path& path, const std::string& text, std::string_view create_prefix,
                        std::string_view write_prefix) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // The error code is tested, not the return value, because create_directories also returns false
  // when the folder is already there.
  if (error) return fail(std::string(create_prefix) + io_error_text(error));
  auto written = write_file_durably_in_steps(path, text, staged_name(path.filename().native(), staged_kind::save));
  if (!written) return fail(std::string(write_prefix) + written.error().cause);
  return {};
}

}  // namespace

Result<std::filesystem::path> plugins_state_path() { return state_file("plugins.json"); }
Result<std::filesystem::path> plugin_trust_state_path() { return state_file("plugin_trust_state.json"); }

Result<PluginsState> load_plugins_state() {
  const auto path = QX_TRY(plugins_state_path());
  auto stored = read_stored(path);
  if (!stored) return fail("Failed to read state: " + stored.error());
  // A missing file is the normal first state and gives a default value, not an error.
  if (stored->kind == Stored::Kind::absent) return PluginsState{};
  if (stored->kind == Stored::Kind::not_text) {
    return fail("Failed to read state: " + first_utf8_error(stored->bytes)->describe());
  }
  auto state = parse_plugins_state(stored->bytes);
  if (!state) return fail("Failed to parse state: " + state.error().display());
  return std::move(*state);
}

Status set_plugin_enabled(std::string_view id, bool enabled) {
  // The id is checked before the state path is asked for, so a malformed id never gets into the
  // file.
  QX_TRY_VOID(validate_plugin_id(id));
  const auto path = QX_TRY(plugins_state_path());
  return under_state_lock([&]() -> Status {
    auto stored = read_stored(path);
    if (!stored) return fail("Failed to read state: " + stored.error());
    PluginsState state;
    if (stored->kind != Stored::Kind::absent) {
      auto parsed = parse_plugins_state(stored->bytes);
      // The parse result counts only for valid UTF-8 text. Otherwise the old file is moved aside
      // and `state` stays at its defaults, so the new file holds just this change. If the move
      // fails, the save ends here and nothing is overwritten.
      if (stored->kind == Stored::Kind::text && parsed) {
        state = std::move(*parsed);
      } else {
        QX_TRY_VOID(keep_damaged(path));
      }
    }
    if (enabled) {
      // Enabling an id twice leaves one entry, while disabling removes all copies of it. The file
      // is written again even when the list did not change.
      if (std::find(state.enabled.begin(), state.enabled.end(), id) == state.enabled.end()) {
        state.enabled.emplace_back(id);
      }
    } else {
      std::erase(state.enabled, id);
    }
    auto text = format_plugins_state(state);
    if (!text) return fail("Failed to serialize state: " + text.error());
    return write_state_file(path, *text, "Failed to create state dir: ", "Failed to write state: ");
  });
}

Result<PluginTrustState> load_plugin_trust_state() {
  const auto path = QX_TRY(plugin_trust_state_path());
  auto stored = read_stored(path);
  if (!stored) return fail("Failed to read plugin trust state: " + stored.error());
  if (stored->kind == Stored::Kind::absent) return PluginTrustState{};
  if (stored->kind == Stored::Kind::not_text) {
    return fail("Failed to read plugin trust state: " + first_utf8_error(stored->bytes)->describe());
  }
  auto state = parse_plugin_trust_state(stored->bytes);
  if (!state) return fail("Failed to parse plugin trust state: " + state.error().display());
  return std::move(*state);
}

// Stores `state` as a whole, without merging it with what is on disk. Of two savers the later one
// wins, so a caller that changes one part must pass the rest along.
Status save_plugin_trust_state(const PluginTrustState& state) {
  const auto path = QX_TRY(plugin_trust_state_path());
  return under_state_lock([&]() -> Status {
    // A trust state that cannot be read now might still be whole; it is never written over.
    auto stored = read_stored(path);
    if (!stored) return fail("Failed to read plugin trust state: " + stored.error());
    // The old content is parsed only to learn whether it is readable; the parsed value is dropped.
    // Readable content is replaced without a copy being kept.
    if (stored->kind == Stored::Kind::not_text ||
        (stored->kind == Stored::Kind::text && !parse_plugin_trust_state(stored->bytes))) {
      QX_TRY_VOID(keep_damaged(path));
    }
    auto text = format_plugin_trust_state(state);
    if (!text) return fail("Failed to serialize plugin trust state: " + text.error());
    return write_state_file(path, *text, "Failed to create state dir: ", "Failed to write plugin trust state: ");
  });
}

}  // namespace quorex::services::plugins
