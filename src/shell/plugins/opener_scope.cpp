/*
 * Decides whether a call's scopes permit a URL or a path. Both public checks go through `allowed`,
 * differing only in the entry field they read and the matcher they pass: the general glob for
 * URLs, and `path_glob_match`, which treats "/" specially, for paths.
 */
#include "shell/plugins/opener_scope.h"

#include <vector>

namespace quorex::shell {

namespace {

using Matcher = bool (*)(std::string_view pattern, std::string_view text);

bool any_matches(const std::vector<nlohmann::json>& entries, const char* field, std::string_view text, Matcher match) {
  for (const auto& entry : entries) {
    // Entries of another shape, such as a path entry during a URL check, are skipped and so
    // neither allow nor deny.
    if (!entry.is_object()) continue;
    auto it = entry.find(field);
    if (it != entry.end() && it->is_string() && match(it->get_ref<const std::string&>(), text)) return true;
  }
  return false;
}

bool allowed(const ResolvedAccess& access, const char* field, std::string_view text, Matcher match) {
  std::vector<const Scope*> scopes = access.command_scopes;
  if (access.global_scope != nullptr) scopes.push_back(access.global_scope);
  bool allow = false;
  // An allow match must not end the loop, since a later scope may still deny: if the first scope
  // allows and the second denies, the answer is false. With no scopes at all it is false too.
  for (const Scope* scope : scopes) {
    if (any_matches(scope->deny, field, text, match)) return false;
    allow = allow || any_matches(scope->allow, field, text, match);
  }
  return allow;
}

}  // namespace

bool path_glob_match(std::string_view pattern, std::string_view path) {
  // matches[j]: the pattern so far matches the first j characters of the path.
  std::vector<char> matches(path.size() + 1, 0), next(path.size() + 1, 0);
  matches[0] = 1;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    const bool double_star = pattern[p] == '*' && p + 1 < pattern.size() && pattern[p + 1] == '*';
    // After the swap `next` holds an older row, and the literal case writes only some cells, so
    // stale matches would survive without this.
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t j = 0; j <= path.size(); ++j) {
      if (pattern[p] == '*') {
        // Either the star matches nothing, or it extends a match by one more character.
        next[j] = matches[j] || (j > 0 && next[j - 1] && (double_star || path[j - 1] != '/'));
      } else if (j > 0 && matches[j - 1]) {
        next[j] = pattern[p] == '?' ? path[j - 1] != '/' : pattern[p] == path[j - 1];
      }
    }
    std::swap(matches, next);
    if (double_star) {
      ++p;  // the second star of "**" adds nothing
    }
  }
  return matches[path.size()];
}

bool url_allowed(const ResolvedAccess& access, std::string_view url) { return allowed(access, "url", url, glob_match); }

bool path_allowed(const ResolvedAccess& access, std::string_view path) {
  return allowed(access, "path", path, path_glob_match);
}

}  // namespace quorex::shell
