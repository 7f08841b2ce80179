#pragma once

// What a folder shows as a git working copy: its branch, the "origin" remote and how many
// files are modified, untracked and staged. HEAD and config are read directly; the counts
// come from one run of the git program that no file of the repository can make run a command.

#include <concepts>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace quorex::repository {

struct GitStatus {
  std::uint32_t modified = 0;
  std::uint32_t untracked = 0;
  std::uint32_t staged = 0;

  friend bool operator==(const GitStatus&, const GitStatus&) = default;
};

template <std::same_as<GitStatus> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("GitStatus", json::required("modified", &T::modified),
                         json::required("untracked", &T::untracked), json::required("staged", &T::staged));
}

struct GitInfo {
  bool is_git_repo = false;
  std::optional<std::string> branch;
  std::optional<std::string> remote_url;
  std::optional<GitStatus> status;

  friend bool operator==(const GitInfo&, const GitInfo&) = default;
};

template <std::same_as<GitInfo> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("GitInfo", json::required("is_git_repo", &T::is_git_repo),
                         json::optional("branch", &T::branch), json::optional("remote_url", &T::remote_url),
                         json::optional("status", &T::status));
}

// The largest HEAD or config read.
inline constexpr std::size_t kGitFileReadLimit = std::size_t{1} << 20;

struct GitRunSettings {
  std::string search_path;  // where git is looked for: PATH's form, absolute folders only
  std::chrono::milliseconds limit{10'000};
};

// This process's PATH and the 10 s limit.
GitRunSettings current_git_run_settings();

// Never fails: what cannot be read or run is null. A folder without a `.git` folder or file, or
// whose `.git` folder has no regular HEAD (a relative path or one with a NUL has none), is no
// repository and starts no program.
GitInfo get_git_info(const std::string& folder, const GitRunSettings& settings = current_git_run_settings());

// The branch named by a HEAD file's text: the name after "ref: refs/heads/", else
// "detached@" and the first seven characters of the commit.
std::string branch_from_head(std::string_view head);

// The first "url = " line inside `[remote "origin"]`, without any user name or token.
std::optional<std::string> origin_url_from_config(std::string_view config);

// A URL without the user name and password of its authority; other texts unchanged.
std::string without_credentials(std::string_view url);

// The counts of `git status --porcelain=v2 -z` output.
GitStatus count_porcelain_v2(std::string_view output);

}  // namespace quorex::repository
