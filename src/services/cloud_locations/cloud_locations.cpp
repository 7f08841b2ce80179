/*
 * Finds the cloud storage folders present on this machine and turns them into sorted, labelled
 * records. Paths from environment variables and from fixed names under the home folder become
 * candidates, with the provider and account read out of the folder's name. Candidates that resolve
 * to one folder are then merged by priority, and the survivors are counted per provider. Labels
 * depend on those counts, so merging has to come before counting and counting before labelling. No
 * state is kept between calls.
 */
#include "services/cloud_locations/cloud_locations.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "core/unicode.h"
#include "core/utf8.h"
#include "platform/known_folders.h"
#include "services/file_ops/path_text.h"

namespace quorex::cloud_locations {

namespace {

namespace fs = std::filesystem;

// The environment ranks higher, so a folder found both through a variable and under the home
// folder is reported with source "onedrive_env".
constexpr std::uint8_t kEnvironmentPriority = 30;
constexpr std::uint8_t kCommonFolderPriority = 20;

struct ProviderName {
  std::string_view lower;  // the display name in lower case, or its prefix
  bool prefix;
  std::string_view provider;
};

// Compared with lower-cased text, so a row with a capital in its first column would never match.
// Prefix rows end in the hyphen, which keeps a name like "Dropboxes" from passing as Dropbox and
// lets a name match at most one row.
constexpr ProviderName kProviderNames[] = {
    {"icloud drive", false, "iCloud Drive"},
    {"mobile documents", false, "iCloud Drive"},
    {"com~apple~clouddocs", false, "iCloud Drive"},
    {"google drive", false, "Google Drive"},
    {"googledrive", false, "Google Drive"},
    {"google drive-", true, "Google Drive"},
    {"googledrive-", true, "Google Drive"},
    {"onedrive", false, "OneDrive"},
    {"onedrive-", true, "OneDrive"},
    {"dropbox", false, "Dropbox"},
    {"dropbox-", true, "Dropbox"},
    {"proton drive", false, "Proton Drive"},
    {"protondrive", false, "Proton Drive"},
    {"proton drive-", true, "Proton Drive"},
    {"protondrive-", true, "Proton Drive"},
};

bool is_folder(const fs::path& path) {
  // With the error code overload a missing or unreadable path counts as no folder instead of
  // throwing.
  std::error_code error;
  return fs::is_directory(path, error);
}

// The last component, ignoring trailing separators; empty for "/" and "".
std::string last_component(const fs::path& path) {
  // A path ending in a separator has an empty filename, so "/home/u/OneDrive/" must lose its last
  // slash to yield "OneDrive".
  std::string text = path.string();
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return fs::path(text).filename().string();
}

// The folder's canonical path. Case is kept: two names that differ only in case are two
// folders here.
std::string folder_key(const fs::path& path) {
  std::error_code error;
  // Resolving symlinks and ".." gives two routes to one folder the same key; if that fails, the
  // path as written is the key.
  auto canonical = fs::canonical(path, error);
  return error ? path.string() : canonical.string();
}

}  // namespace

std::optional<CloudLocationCandidate> make_candidate(fs::path path, std::string_view display_name, std::string source,
                                                     std::uint8_t priority) {
  if (!is_folder(path)) return std::nullopt;
  CloudLocationCandidate candidate{std::move(path), {}, std::nullopt, std::nullopt, std::move(source), priority};
  const std::string name = to_utf8_lossy(display_name);
  const std::string_view trimmed = trim_unicode_space(name);
  if (trimmed.empty()) {
    candidate.label = "Cloud Folder";
    return candidate;
  }
  const std::string lower = to_lower_full(trimmed);
  // The loop variable hides the outer `name`, but `trimmed` still views the outer string.
  // "OneDrive-Work" fails the exact "onedrive" row, matches "onedrive-" and gets provider
  // "OneDrive" and account "Work"; "OneDrive-" gets the provider and no account.
  for (const auto& name : kProviderNames) {
    if (name.prefix ? !lower.starts_with(name.lower) : lower != name.lower) continue;
    candidate.provider = std::string(name.provider);
    candidate.label = std::string(name.provider);
    // The match was made on the lower-cased text, whose byte length can differ from that of
    // `trimmed`, and substr throws when it starts past the end.
    if (name.prefix && name.lower.size() <= trimmed.size()) {
      const std::string_view rest = trim_unicode_space(trimmed.substr(name.lower.size()));
      if (!rest.empty()) candidate.account = std::string(rest);
    }
    return candidate;
  }
  candidate.label = std::string(trimmed);
  return candidate;
}

std::string disambiguated_label(const CloudLocationCandidate& candidate, const ProviderCounts& counts) {
  if (!candidate.provider || !candidate.account) return candidate.label;
  auto found = counts.find(*candidate.provider);
  // With "OneDrive" and "OneDrive-Work" both kept the count is 2, so the second reads "OneDrive -
  // Work"; on its own it is just "OneDrive".
  if (found != counts.end() && found->second >= 2) return *candidate.provider + " - " + *candidate.account;
  return *candidate.provider;
}

CloudLocationInfo cloud_location_from_candidate(CloudLocationCandidate candidate, const ProviderCounts& counts) {
  CloudLocationInfo info;
  // Must run before the provider is moved out below, because the label is built from it.
  info.label = disambiguated_label(candidate, counts);
  info.path = services::file_ops::path_text(candidate.path);
  info.source = std::move(candidate.source);
  info.provider = std::move(candidate.provider);
  return info;
}

std::vector<CloudLocationInfo> cloud_location_records(std::vector<CloudLocationCandidate> candidates,
                                                      const ProviderCounts& counts) {
  std::vector<CloudLocationInfo> records;
  records.reserve(candidates.size());
  for (auto& candidate : candidates) records.push_back(cloud_location_from_candidate(std::move(candidate), counts));
  return records;
}

std::vector<CloudLocationInfo> list_cloud_locations(const CloudSources& sources) {
  std::vector<CloudLocationCandidate> gathered;
  auto add = [&](fs::path path, std::string_view name, const char* source, std::uint8_t priority) {
    if (auto candidate = make_candidate(std::move(path), name, source, priority)) gathered.push_back(*candidate);
  };
  // Either source may be absent; calling an empty std::function would throw.
  if (sources.environment) {
    for (const char* variable : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
      auto value = sources.environment(variable);
      if (!value || !is_valid_utf8(*value)) continue;
      fs::path path(*value);
      std::string name = last_component(path);
      // A variable set to "/" has no last component, so the provider's name stands in. An empty
      // variable is dropped later, as its path is no folder.
      add(path, name.empty() ? std::string_view("OneDrive") : std::string_view(name), "onedrive_env",
          kEnvironmentPriority);
    }
  }
  if (sources.home) {
    for (const char* folder : {"Dropbox", "Google Drive", "OneDrive", "Proton Drive"}) {
      add(*sources.home / folder, folder, "common_folder", kCommonFolderPriority);
    }
  }

  // Kept in gathering order; a later candidate takes a folder only with a higher priority.
  std::vector<std::pair<std::string, CloudLocationCandidate>> kept;
  for (auto& candidate : gathered) {
    // Checked again because the folder may have disappeared since it was gathered.
    if (!is_folder(candidate.path)) continue;
    std::string key = folder_key(candidate.path);
    auto same = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) { return entry.first == key; });
    if (same == kept.end()) {
      kept.emplace_back(std::move(key), std::move(candidate));
    } else if (candidate.priority > same->second.priority) {
      // The replacement keeps the earlier entry's key and position. Equal priorities don't get
      // here: if two OneDrive variables name one folder, 30 > 30 is false and the first stays.
      same->second = std::move(candidate);
    }
  }

  // Counted after merging, or one folder found twice would count as 2 and show its account
  // needlessly.
  ProviderCounts counts;
  for (const auto& [key, candidate] : kept) {
    if (candidate.provider) ++counts[*candidate.provider];
  }
  std::vector<CloudLocationCandidate> candidates;
  candidates.reserve(kept.size());
  for (auto& [key, candidate] : kept) candidates.push_back(std::move(candidate));
  auto records = cloud_location_records(std::move(candidates), counts);

  std::vector<std::pair<std::pair<std::string, std::string>, CloudLocationInfo>> keyed;
  keyed.reserve(records.size());
  for (auto& record : records) {
    // The lower-cased keys are computed once per record rather than at every comparison.
    keyed.push_back({{to_lower_full(record.label), to_lower_full(record.path)}, std::move(record)});
  }
  // Pairs compare by label first, then path; paths that differ only in case tie and stay in
  // gathering order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  records.clear();
  for (auto& [key, record] : keyed) records.push_back(std::move(record));
  return records;
}

std::vector<CloudLocationInfo> list_cloud_locations() {
  CloudSources sources;
  sources.environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied at once, since a later change to the environment may invalidate the pointer.
    return std::string(value);
  };
  sources.home = platform::known_folder(platform::KnownFolder::Home);
  return list_cloud_locations(sources);
}

}  // namespace quorex::cloud_locations
