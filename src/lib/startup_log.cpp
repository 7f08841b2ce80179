/*
 * Keeps the record of completed start-up jobs as a small JSON file. Every update is a read, a
 * merge in memory and a rewrite of the whole file: write_startup_log calls read_startup_log, adds
 * to what it got, and passes the text from encode_startup_log to the durable writer. A log that
 * cannot be read, parsed or recognised stops the update before the file is touched.
 */
#include "lib/startup_log.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "core/io_error.h"
#include "core/read_file.h"
#include "core/staged_name.h"

namespace quorex::lib {

namespace fs = std::filesystem;

Result<StartupLog, json::ReadError> parse_startup_log(std::string_view bytes) {
  return json::from_text<StartupLog>(bytes);
}

Result<EpochDocument, json::ReadError> parse_epoch_document(std::string_view bytes) {
  return json::from_text<EpochDocument>(bytes);
}

Result<StartupLog> read_startup_log(const fs::path& path) {
  std::error_code error;
  // Anything but a regular file, a folder for instance, also counts as no log, and so does a
  // failed status check, as `error` is not looked at.
  if (!fs::is_regular_file(path, error)) return StartupLog{};
  auto bytes = read_whole_file(path);
  if (!bytes) return fail("Failed to read startup log " + path.string() + ": " + bytes.error());
  auto log = parse_startup_log(*bytes);
  if (!log) return fail("Failed to parse startup log: " + log.error().display());
  // Refusing other formats here also protects them from write_startup_log, which would otherwise
  // rewrite them in this form.
  if (log->format_version != 1) return fail(fmt::format("Startup log format {} is not supported", log->format_version));
  return std::move(*log);
}

std::string encode_startup_log(const StartupLog& log) {
  std::string out = "{\n  \"formatVersion\": " + std::to_string(log.format_version) + ",\n  \"lastAppVersion\": ";
  // A missing version is written as null; the member itself is always present.
  if (log.last_app_version) {
    json::append_quoted(out, *log.last_app_version);
  } else {
    out += "null";
  }
  out += ",\n  \"completedJobIds\": ";
  if (log.completed_job_ids.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < log.completed_job_ids.size(); ++i) {
      out += "    ";
      json::append_quoted(out, log.completed_job_ids[i]);
      // JSON allows no comma after the last item: of two ids, the first ends with ",\n" and the
      // second with "\n".
      out += i + 1 < log.completed_job_ids.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += "\n}\n";
  return out;
}

Result<StartupLog> write_startup_log(const fs::path& path, const std::vector<std::string>& job_ids,
                                     const std::optional<std::string>& app_version) {
  auto log = QX_TRY(read_startup_log(path));
  for (const auto& id : job_ids) {
    // The search covers ids added by this same loop, so repeats within job_ids are dropped too: a
    // log of [a] given [b, a, b] becomes [a, b].
    if (std::find(log.completed_job_ids.begin(), log.completed_job_ids.end(), id) == log.completed_job_ids.end()) {
      log.completed_job_ids.push_back(id);
    }
  }
  // Without a version the recorded one stays.
  if (app_version) log.last_app_version = app_version;
  if (path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return fail("Failed to create startup log directory: " + io_error_text(error));
  } else {
    return fail("Startup log has no parent: " + path.string());
  }
  auto written = write_file_durably_in_steps(path, encode_startup_log(log), staged_name(path.filename().native(), staged_kind::save));
  if (!written) {
    using Step = DurableWriteError::Step;
    // Each step needs a case: one left out would fall through to `return log` and answer a failed
    // write as a success.
    switch (written.error().step) {
      case Step::Create: return fail("Failed to create startup log temp: " + written.error().cause);
      case Step::Write:
      case Step::Sync:
      case Step::Close: return fail("Failed to write startup log: " + written.error().cause);
      case Step::Replace:
      case Step::SyncFolder: return fail("Failed to publish startup log: " + written.error().cause);
    }
  }
  return log;
}

}  // namespace quorex::lib
