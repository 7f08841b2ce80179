#pragma once

#include <filesystem>

#include "core/result.h"

namespace quorex::home {

// QUOREX_HOME when it is set to valid UTF-8 (taken exactly as it stands), otherwise
// ".quorex" in the user's home folder. Read afresh on every call.
Result<std::filesystem::path> resolve_quorex_home();

// Creates state, data, plugins, themes and workspaces under Quorex Home, in that order.
Status ensure_quorex_home_layout();

}  // namespace quorex::home
