#pragma once

// Ignore files in git's syntax: one file's patterns and the verdict of its last matching
// pattern for a path relative to the file's folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorex::search {

enum class IgnoreVerdict : std::uint8_t { None, Ignore, Whitelist };

// git's wildmatch with path semantics: "*", "?" and classes never match "/", "**" between
// slashes (or at either end) matches any number of folders, "\" escapes the next character.
bool wildmatch(std::string_view pattern, std::string_view text);

class IgnoreFile {
 public:
  // Parses the text of one ignore file: comments, blank lines, "\#", "\!", trailing spaces
  // (unless escaped), "!", a trailing "/" for folders only, and "/" anchoring.
  static IgnoreFile parse(std::string_view text);

  // `relative`: the path below the file's folder; `name`: its last component.
  IgnoreVerdict match(std::string_view relative, std::string_view name, bool is_dir) const;

  bool empty() const { return patterns_.empty(); }

 private:
  enum class Shape : std::uint8_t { Literal, Suffix, Wild };
  struct Pattern {
    std::string text;  // without "!", the leading "/" and the trailing "/"
    Shape shape = Shape::Wild;
    bool negated = false;
    bool dir_only = false;
    bool anchored = false;  // holds a "/": matched against the relative path
  };
  std::vector<Pattern> patterns_;
};

// The value of core.excludesFile in a git config text, as given (quotes and escapes removed).
std::optional<std::string> core_excludes_file_setting(std::string_view config_text);

}  // namespace quorex::search
