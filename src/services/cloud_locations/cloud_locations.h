#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace quorex::cloud_locations {

// One folder that a cloud storage client keeps in sync.
struct CloudLocationInfo {
  std::string path;
  std::string label;
  std::optional<std::string> provider;  // "iCloud Drive", "Google Drive", "OneDrive", "Dropbox" or "Proton Drive"
  std::string status = "unknown";
  std::string source;  // "onedrive_env" or "common_folder"

  friend bool operator==(const CloudLocationInfo&, const CloudLocationInfo&) = default;
};

template <std::same_as<CloudLocationInfo> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("CloudLocationInfo", json::required("path", &T::path), json::required("label", &T::label),
                         json::optional("provider", &T::provider).omitted_when_absent(),
                         json::required("status", &T::status), json::required("source", &T::source));
}

// A folder found by one of the sources, before duplicates are removed.
struct CloudLocationCandidate {
  std::filesystem::path path;
  std::string label;                   // the provider, the display name itself, or "Cloud Folder"
  std::optional<std::string> account;  // what follows "<provider>-" in the display name
  std::optional<std::string> provider;
  std::string source;
  std::uint8_t priority = 0;
};

using ProviderCounts = std::map<std::string, std::size_t>;

// Recognises the provider in a folder's display name; none when `path` is not a folder.
std::optional<CloudLocationCandidate> make_candidate(std::filesystem::path path, std::string_view display_name,
                                                     std::string source, std::uint8_t priority);

// "<provider> - <account>" when several kept folders share the provider, else the label.
std::string disambiguated_label(const CloudLocationCandidate& candidate, const ProviderCounts& counts);

CloudLocationInfo cloud_location_from_candidate(CloudLocationCandidate candidate, const ProviderCounts& counts);

// One record per candidate, in candidate order, labelled against `counts` (the candidates per
// provider); status "unknown".
std::vector<CloudLocationInfo> cloud_location_records(std::vector<CloudLocationCandidate> candidates,
                                                      const ProviderCounts& counts);

// Where the listing looks: the environment and the user's home folder.
struct CloudSources {
  std::function<std::optional<std::string>(const char* name)> environment;
  std::optional<std::filesystem::path> home;
};

// The OneDrive variables, then the providers' folders in the home folder; one record per
// folder (the higher-priority source wins), sorted by label, then path, both lower-cased.
std::vector<CloudLocationInfo> list_cloud_locations(const CloudSources& sources);

// The same for this process's environment and the user's home folder.
std::vector<CloudLocationInfo> list_cloud_locations();

}  // namespace quorex::cloud_locations
