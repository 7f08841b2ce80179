#include "services/preferences/config_store.h"

#include <mutex>
#include <system_error>

#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/quorex_home.h"
#include "core/read_file.h"
#include "core/utf8.h"
#include "services/preferences/config_reader.h"
#include "services/preferences/config_writer.h"
#include "services/preferences/toml_editor.h"
#include "core/staged_name.h"

namespace quorex::preferences {

namespace {

constexpr std::string_view kHeader =
    "# ~/.quorex/config.toml\n"
    "# User-editable preferences for Quorex. Hand-edit freely; comments and unknown\n"
    "# keys are preserved across app writes. See https://quorex.app/docs/config.\n";

std::mutex& save_lock() {
  static std::mutex lock;
  return lock;
}

enum class FileState { Missing, Present };

Result<FileState> inspect(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return FileState::Missing;
  if (error) return fail(io_error_text(error));
  return FileState::Present;
}

// The reading of a document without the prefix that load and save each put before it.
Result<AppConfig> read_document(std::string_view text) {
  auto root = parse_toml(text);
  if (!root) return fail(render_syntax_error(root.error(), text));
  auto config = read_app_config(*root);
  if (!config) return fail(render_config_error(config.error(), text));
  return std::move(*config);
}

std::string newer_version_message(std::uint32_t version) {
  return "Config schema version " + std::to_string(version) + " is newer than this build supports (" +
         std::to_string(kConfigSchemaVersion) + ")";
}

// The record in the file that a save is about to edit; a file that does not load is refused.
Result<AppConfig> read_existing(std::string_view text) {
  auto root = parse_toml(text);
  if (!root) return fail("Existing config.toml is not valid TOML: " + render_syntax_error(root.error(), text));
  auto config = read_app_config(*root);
  std::string reason;
  if (!config) {
    reason = render_config_error(config.error(), text);
  } else if (config->schema_version > kConfigSchemaVersion) {
    reason = newer_version_message(config->schema_version);
  } else {
    return std::move(*config);
  }
  return fail("Existing config.toml was left unchanged because it does not load: " + reason);
}

}  // namespace

std::string_view new_config_header() { return kHeader; }

Result<std::filesystem::path> config_file_path() { return QX_TRY(home::resolve_quorex_home()) / "config.toml"; }

Result<AppConfig> parse_app_config(std::string_view text) {
  if (!is_valid_utf8(text)) return fail("Failed to read config: stream did not contain valid UTF-8");
  auto config = read_document(text);
  if (!config) return fail("Failed to parse config.toml: " + config.error());
  if (config->schema_version > kConfigSchemaVersion) return fail(newer_version_message(config->schema_version));
  return config;
}

Result<AppConfig> load_app_config() {
  const auto path = QX_TRY(config_file_path());
  auto state = inspect(path);
  if (!state) return fail("Failed to read config: " + state.error());
  if (*state == FileState::Missing) return default_app_config();
  auto text = read_whole_file(path);
  if (!text) return fail("Failed to read config: " + text.error());
  return parse_app_config(*text);
}

Status save_app_config(const AppConfig& config) {
  std::lock_guard lock(save_lock());
  AppConfig copy = config;
  copy.schema_version = kConfigSchemaVersion;
  if (copy.pathbar) copy.pathbar = without_nulls(*copy.pathbar);
  if (copy.explorer.default_filter_group) copy.explorer.default_filter_group = without_nulls(*copy.explorer.default_filter_group);

  const auto path = QX_TRY(config_file_path());
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail("Failed to create config parent: " + io_error_text(error));

  auto state = inspect(path);
  if (!state) return fail("Failed to read existing config: " + state.error());
  std::string text;
  std::optional<json::Value> kept_pathbar;
  if (*state == FileState::Missing) {
    text = std::string(kHeader) + "\n";
  } else {
    auto existing = read_whole_file(path);
    if (!existing) return fail("Failed to read existing config: " + existing.error());
    text = std::move(*existing);
    kept_pathbar = QX_TRY(read_existing(text)).pathbar;
  }

  auto patch = app_config_patch(copy);
  if (!patch) return fail("Serialize: " + patch.error());
  auto edited = apply_toml_patch(text, *patch);
  if (!edited) return fail("Serialize: " + edited.error());
  // The file must load again as exactly this record, or a later load, and with it every
  // later save, would fail.
  auto reread = parse_app_config(*edited);
  if (!reread) return fail("Serialize: the edited config.toml would not load: " + reread.error());
  AppConfig expected = std::move(copy);
  if (!expected.pathbar) expected.pathbar = std::move(kept_pathbar);
  if (encode_app_config_reply(*reread) != encode_app_config_reply(expected)) {
    return fail("Serialize: the edited config.toml does not read back as the preferences being saved");
  }

  auto written = write_file_durably_in_steps(path, *edited, staged_name(path.filename().native(), staged_kind::save));
  if (!written) {
    using Step = DurableWriteError::Step;
    bool finalizing = written.error().step == Step::Replace || written.error().step == Step::SyncFolder;
    return fail((finalizing ? "Failed to finalize config: " : "Failed to write temp config: ") + written.error().cause);
  }
  return {};
}

}  // namespace quorex::preferences
