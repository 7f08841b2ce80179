#pragma once

#include <string_view>

#include "shell/acl.h"

namespace quorex::shell {

// Whether a call's scopes let it open `url`: the entries are {"url": glob} with "*" for
// any run of characters. A matching deny entry of any scope refuses; otherwise an allow
// entry of a command scope or of the plug-in's global scope must match.
bool url_allowed(const ResolvedAccess& access, std::string_view url);

// The same for paths, with {"path": glob} entries (see `path_glob_match`).
bool path_allowed(const ResolvedAccess& access, std::string_view path);

// "**" matches any run of characters, "*" a run without "/", "?" one character but "/".
bool path_glob_match(std::string_view pattern, std::string_view path);

}  // namespace quorex::shell
