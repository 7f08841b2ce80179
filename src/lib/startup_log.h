#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::lib {

// Which one-time start-up jobs have completed, and the version that last recorded a run.
struct StartupLog {
  std::uint32_t format_version = 1;
  std::optional<std::string> last_app_version;
  std::vector<std::string> completed_job_ids;
};

template <std::same_as<StartupLog> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("StartupLog", json::required("formatVersion", &T::format_version),
                         json::optional("lastAppVersion", &T::last_app_version),
                         json::required("completedJobIds", &T::completed_job_ids));
}

// The part of profile.json that tells the home folder's layout epoch.
struct EpochDocument {
  std::uint32_t profile_epoch = 0;
};

template <std::same_as<EpochDocument> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("EpochDocument", json::required("profileEpoch", &T::profile_epoch));
}

Result<StartupLog, json::ReadError> parse_startup_log(std::string_view bytes);
Result<EpochDocument, json::ReadError> parse_epoch_document(std::string_view bytes);

// The log at `path`; the default log when there is no file.
Result<StartupLog> read_startup_log(const std::filesystem::path& path);

// Adds the new ids (each once), sets the version when given, rewrites the file whole and
// answers the log as written.
Result<StartupLog> write_startup_log(const std::filesystem::path& path, const std::vector<std::string>& job_ids,
                                     const std::optional<std::string>& app_version);

// The file form: two-space indentation, members in order, a newline at the end.
std::string encode_startup_log(const StartupLog& log);

}  // namespace quorex::lib
