#pragma once

// The name and content matchers of a search, built once per search.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "services/search/search_records.h"

namespace re2 {
class RE2;
}

namespace quorex::search {

struct NameMatcher {
  enum class Kind { Simple, Glob, Regex } kind = Kind::Simple;
  std::string needle;              // Simple
  bool case_sensitive = false;     // Simple and Glob
  std::shared_ptr<re2::RE2> regex;  // Glob (whole name) and Regex (anywhere)
};

struct ContentMatcher {
  std::shared_ptr<re2::RE2> line;
};

struct SearchMatchers {
  std::optional<NameMatcher> name;
  std::optional<ContentMatcher> content;
};

// Glob "?", "*" and "[...]" ("[!...]" for the complement; "\" escapes) as a whole-text
// regular expression; "unclosed character class; missing ']'" and the like when it fails.
Result<std::string> compile_glob(std::string_view glob);

Result<NameMatcher> build_name_matcher(const std::string& text, SearchMode mode, bool case_sensitive);
Result<ContentMatcher> build_content_matcher(const std::string& text, SearchMode mode, bool case_sensitive);
Result<SearchMatchers> build_search_matchers(const SearchQuery& query, bool has_text);

bool name_matches(const NameMatcher& matcher, std::string_view name);

// The first matching line of a regular file, none when there is none before the end or the
// first NUL; a failure when it cannot be opened or read, is no regular file, or holds a line
// longer than `kMaxLineBytes`.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;
Result<std::optional<SearchMatchPreview>> search_file_content(const ContentMatcher& matcher, const std::string& path);

// The receiver of the matching lines of one file: keeps the first as a one-line preview.
struct ContentMatchPreview {
  std::string preview;
  std::uint64_t line_number = 0;
  bool found = false;
};
// Always answers false: the searcher stops.
bool receive_content_match(ContentMatchPreview& receiver, std::string_view line, std::optional<std::uint64_t> number);

}  // namespace quorex::search
