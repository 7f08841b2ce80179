#pragma once

// The languages of a source tree by the bytes of their files, as a language bar shows them:
// each file counted by its extension through one table of 57 languages and their colours.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::repository {

struct LanguageStats {
  std::string name;
  std::uint64_t bytes = 0;
  double percentage = 0;
  std::string color;

  friend bool operator==(const LanguageStats&, const LanguageStats&) = default;
};

template <std::same_as<LanguageStats> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("LanguageStats", json::required("name", &T::name), json::required("bytes", &T::bytes),
                         json::required("percentage", &T::percentage), json::required("color", &T::color));
}

struct RepoLanguages {
  std::vector<LanguageStats> languages;  // largest first, at most eleven
  std::uint64_t total_bytes = 0;
};

template <std::same_as<RepoLanguages> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("RepoLanguages", json::required("languages", &T::languages),
                         json::required("total_bytes", &T::total_bytes));
}

// The language of a lower-case extension (without the dot); none for any other.
std::optional<std::string_view> language_of_extension(std::string_view extension);

// A language's colour, "#8b8b8b" for a name the table does not hold (exact match).
std::string_view language_color(std::string_view name);

// One entry: the name, its bytes, their share of `total` in percent (0 when the total is 0)
// and the colour.
LanguageStats language_stats_entry(std::string_view name, std::uint64_t bytes, std::uint64_t total);

// "Path does not exist or is not a directory" for anything but a folder (a relative path or
// one with a NUL included).
Result<RepoLanguages> get_repo_languages(const std::string& folder);

}  // namespace quorex::repository
