/*
 * Holds the request, hit and result records of a file search and describes them to the JSON layer.
 * Next to a type stands a json_description overload, bound to that one type by std::same_as, that
 * pairs the wire names with the members, so a new member or enumerator needs its entry there to
 * take part. run_search takes a SearchQuery and answers with a SearchFilesResult.
 */
#pragma once

// The request and the answer of a file search.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "services/files/file_entry.h"
#include "workspace/model/filter.h"

namespace quorex::search {

enum class SearchTarget { Filename, Content };
enum class SearchMode { Simple, Glob, Regex };
enum class DateField { Modified, Created };

template <std::same_as<SearchTarget> T>
auto json_description(json::Tag<T>) {
  return json::names<T>({{T::Filename, "filename"}, {T::Content, "content"}});
}
template <std::same_as<SearchMode> T>
auto json_description(json::Tag<T>) {
  return json::names<T>({{T::Simple, "simple"}, {T::Glob, "glob"}, {T::Regex, "regex"}});
}
template <std::same_as<DateField> T>
auto json_description(json::Tag<T>) {
  return json::names<T>({{T::Modified, "modified"}, {T::Created, "created"}});
}

using json::Usize;

struct SearchQuery {
  std::string text;
  SearchTarget target = SearchTarget::Filename;
  SearchMode mode = SearchMode::Simple;
  bool caseSensitive = false;
  workspace::search_filter::SearchScope scope;
  bool includeHidden = false;
  bool includeSystem = false;
  bool respectGitignore = true;
  DateField dateField = DateField::Modified;
  // Unix milliseconds, both bounds inclusive; with neither set no entry is tested for its date.
  std::optional<std::int64_t> dateFromMs;
  std::optional<std::int64_t> dateToMs;
  // 0 means no limit; the count is taken over the folder walk's hits.
  Usize maxResults;
  workspace::search_filter::FilterGroup filterGroup;
};

template <std::same_as<SearchQuery> T>
auto json_description(json::Tag<T>) {
  using Q = T;
  // The initialisers in SearchQuery, such as respectGitignore = true, are separate from what is
  // named here: that field is required, while dateField falls back to Modified.
  return json::record<Q>(
      "SearchQuery", json::required("text", &Q::text), json::required("target", &Q::target),
      json::required("mode", &Q::mode), json::required("caseSensitive", &Q::caseSensitive),
      json::required("scope", &Q::scope), json::required("includeHidden", &Q::includeHidden),
      json::required("includeSystem", &Q::includeSystem), json::required("respectGitignore", &Q::respectGitignore),
      json::defaulted("dateField", &Q::dateField, DateField::Modified),
      json::optional_defaulted("dateFromMs", &Q::dateFromMs), json::optional_defaulted("dateToMs", &Q::dateToMs),
      json::required("maxResults", &Q::maxResults), json::defaulted("filterGroup", &Q::filterGroup));
}

struct SearchMatchPreview {
  std::uint64_t line = 0;
  std::string text;
  friend bool operator==(const SearchMatchPreview&, const SearchMatchPreview&) = default;
};

template <std::same_as<SearchMatchPreview> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("SearchMatchPreview", json::required("line", &T::line), json::required("text", &T::text));
}

struct SearchHit {
  files::FileEntry entry;
  // Present for a content match; a name match or a search by filter alone leaves it empty, and the
  // JSON then omits it.
  std::optional<SearchMatchPreview> preview;
};

template <std::same_as<SearchHit> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("SearchHit", json::required("entry", &T::entry),
                         json::optional("preview", &T::preview).omitted_when_absent());
}

struct SearchFilesResult {
  std::vector<SearchHit> files;
  // Equals the size of files after duplicates are dropped; a cancel seen just before the member
  // pass leaves it at 0.
  std::uint64_t totalMatches = 0;
  bool truncated = false;
};

template <std::same_as<SearchFilesResult> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("SearchFilesResult", json::required("files", &R::files),
                         json::required("totalMatches", &R::totalMatches), json::required("truncated", &R::truncated));
}

}  // namespace quorex::search
