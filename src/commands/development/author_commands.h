#pragma once

#include <filesystem>
#include <string>

#include "commands/development_commands.h"
#include "core/result.h"

namespace quorex::shell {
class App;
}

// The development program's content-author commands. This library is linked only into the
// development program (and the tests), whose entry point installs `author_command_forms()`;
// release programs refuse the commands instead.
namespace quorex::commands::development {

inline constexpr const char* kAuthorWindowLabel = "quorex-author";
// Sent to the main page in browser-served runs, which answers it by reloading itself.
inline constexpr const char* kReloadMainWindowEvent = "quorex-reload-main-window";

// The checkout's interface folder compiled into the build, or QUOREX_AUTHOR_ROOT when set;
// answered in its canonical form.
Result<std::string> author_project_root();

// The absolute path of `relative` under `root`, which must be the project root. Refuses ".."
// parts, absolute paths and symbolic links that lead out of the root.
Result<std::string> resolve_author_path(const std::string& root, const std::string& relative);
// The same against an explicit project root (for tests).
Result<std::string> resolve_under_root(const std::filesystem::path& project_root, const std::string& root,
                                       const std::string& relative);

// Window mode: whether the window "main" exists; browser-served: whether a page with the
// label "main" holds an event connection.
bool has_main_window(shell::App& app);
Status reload_main_window(shell::App& app);
// Opens (or focuses) "quorex-author" at "/author".
Status open_author_window(shell::App& app);

// The five functions above, for `install_development_commands`.
const DevelopmentCommands& author_command_forms();

}  // namespace quorex::commands::development
