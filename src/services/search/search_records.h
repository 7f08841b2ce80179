#pragma once

// The request and the answer of a file search.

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

inline auto json_description(json::Tag<SearchTarget>) {
  return json::names<SearchTarget>({{SearchTarget::Filename, "filename"}, {SearchTarget::Content, "content"}});
}
inline auto json_description(json::Tag<SearchMode>) {
  return json::names<SearchMode>({{SearchMode::Simple, "simple"}, {SearchMode::Glob, "glob"}, {SearchMode::Regex, "regex"}});
}
inline auto json_description(json::Tag<DateField>) {
  return json::names<DateField>({{DateField::Modified, "modified"}, {DateField::Created, "created"}});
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
  std::optional<std::int64_t> dateFromMs;
  std::optional<std::int64_t> dateToMs;
  Usize maxResults;
  workspace::search_filter::FilterGroup filterGroup;
};

inline auto json_description(json::Tag<SearchQuery>) {
  using Q = SearchQuery;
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

inline auto json_description(json::Tag<SearchMatchPreview>) {
  return json::record<SearchMatchPreview>("SearchMatchPreview", json::required("line", &SearchMatchPreview::line),
                                          json::required("text", &SearchMatchPreview::text));
}

struct SearchHit {
  files::FileEntry entry;
  std::optional<SearchMatchPreview> preview;
};

inline auto json_description(json::Tag<SearchHit>) {
  return json::record<SearchHit>("SearchHit", json::required("entry", &SearchHit::entry),
                                 json::optional("preview", &SearchHit::preview).omitted_when_absent());
}

struct SearchFilesResult {
  std::vector<SearchHit> files;
  std::uint64_t totalMatches = 0;
  bool truncated = false;
};

inline auto json_description(json::Tag<SearchFilesResult>) {
  using R = SearchFilesResult;
  return json::record<R>("SearchFilesResult", json::required("files", &R::files),
                         json::required("totalMatches", &R::totalMatches), json::required("truncated", &R::truncated));
}

}  // namespace quorex::search
