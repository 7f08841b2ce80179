/*
 * Finds the author project root, turns a caller's root and relative path into an absolute path
 * inside it, and manages the main and author windows. Path requests first settle the configured
 * root, then check the caller's root against it, then walk the relative path part by part. The
 * window functions branch on whether the application runs headless, where a page's event channel
 * stands in for a real window. The functions reach their callers through one table of pointers.
 */
#include "commands/development/author_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/io_error.h"
#include "shell/app.h"
#include "shell/events.h"
#include "shell/headless_windows.h"

namespace quorex::commands::development {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOutside = "Path is outside the author project root";

bool headless(shell::App& app) { return dynamic_cast<shell::HeadlessWindows*>(&app.windows()) != nullptr; }

// Compares whole path parts, not characters, so "/a/bc" is not within "/a/b"; a path equal to the
// root counts as within. Both paths must already be canonical, since links and ".." are not
// resolved here.
bool within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

Result<fs::path> canonical_root(const fs::path& root) {
  std::error_code error;
  auto canonical = fs::canonical(root, error);
  if (error) return fail("Failed to read the author project root " + root.string() + ": " + io_error_text(error));
  return canonical;
}

}  // namespace

Result<std::string> author_project_root() {
  const char* override_root = std::getenv("QUOREX_AUTHOR_ROOT");
  // An override set to the empty text counts as unset.
  fs::path root = override_root && *override_root ? fs::path(override_root) : fs::path(QUOREX_AUTHOR_DEFAULT_ROOT);
  if (!root.is_absolute()) return fail("The author project root must be an absolute path: " + root.string());
  return QX_TRY(canonical_root(root)).string();
}

Result<std::string> resolve_under_root(const fs::path& project_root, const std::string& root,
                                       const std::string& relative) {
  // Checked before canonicalising, which would otherwise resolve a relative root against the
  // process's working directory.
  if (fs::path(root).is_relative()) return fail("Not the author project root: " + root);
  const auto base = QX_TRY(canonical_root(project_root));
  // Both sides are canonical, so another spelling of the root, or a link to it, is accepted.
  if (QX_TRY(canonical_root(root)) != base) return fail("Not the author project root: " + root);
  if (relative.empty()) return fail("Author path is empty");
  if (relative.front() == '/') return fail(kOutside);

  std::vector<std::string> parts;
  for (const auto& part : fs::path(relative)) {
    const auto text = part.string();
    // Refused wherever it appears, even in "a/../b", which would stay inside the root.
    if (text == "..") return fail(kOutside);
    // A trailing slash yields an empty part, so "a/./b/" leaves "a" and "b", while "." alone
    // leaves nothing and fails below.
    if (text.empty() || text == ".") continue;
    parts.push_back(text);
  }
  if (parts.empty()) return fail("Author path is empty");

  // Follows the path one existing part at a time; a link must lead to something inside the
  // root, and the parts after the first missing one cannot be links.
  fs::path resolved = base;
  std::size_t index = 0;
  for (; index < parts.size(); ++index) {
    const auto next = resolved / parts[index];
    struct stat status{};
    if (::lstat(next.c_str(), &status) != 0) {
      // Only a missing part ends the walk, so paths of files yet to be created resolve. A part
      // beneath a regular file gives ENOTDIR and fails instead.
      if (errno == ENOENT) break;
      return fail("Failed to read " + next.string() + ": " + io_error_text(errno));
    }
    if (S_ISLNK(status.st_mode)) {
      std::error_code error;
      auto target = fs::canonical(next, error);
      // A dangling link has no canonical form, so it is refused too.
      if (error || !within(target, base)) return fail(kOutside);
      // Later parts continue from the link's real place: with "a" linking to "b" in root "/p",
      // "a/c" becomes "/p/b/c".
      resolved = target;
    } else {
      resolved = next;
    }
  }
  for (; index < parts.size(); ++index) resolved /= parts[index];
  return resolved.string();
}

Result<std::string> resolve_author_path(const std::string& root, const std::string& relative) {
  const auto project_root = QX_TRY(author_project_root());
  return resolve_under_root(project_root, root, relative);
}

bool has_main_window(shell::App& app) {
  if (!headless(app)) return app.windows().exists("main");
  auto* hub = dynamic_cast<shell::EventHub*>(&app.events());
  return hub != nullptr && hub->has_channel("main");
}

Status reload_main_window(shell::App& app) {
  if (headless(app)) {
    app.events().emit_to("main", kReloadMainWindowEvent, "null");
    return {};
  }
  if (auto reloaded = app.windows().reload("main"); !reloaded) {
    return fail("Failed to reload main window: " + reloaded.error());
  }
  return {};
}

Status open_author_window(shell::App& app) {
  auto& windows = app.windows();
  if (windows.exists(kAuthorWindowLabel)) {
    auto* hub = dynamic_cast<shell::EventHub*>(&app.events());
    // Browser-served: an author tab whose page is gone (or never came) is replaced by a new
    // address, as a closed window would be.
    const bool gone = headless(app) && hub != nullptr && !hub->has_channel(kAuthorWindowLabel);
    if (!gone) {
      if (auto focused = windows.focus(kAuthorWindowLabel); !focused) {
        return fail("Failed to focus author window: " + focused.error());
      }
      return {};
    }
    (void)windows.destroy(kAuthorWindowLabel);
  }
  shell::WindowOptions options;
  options.label = kAuthorWindowLabel;
  options.url = "/author";
  options.title = "Quorex Content Author";
  options.width = 1280;
  options.height = 900;
  options.decorations = false;
  if (auto built = windows.create(options); !built) return fail("Failed to open author window: " + built.error());
  return {};
}

const DevelopmentCommands& author_command_forms() {
  static constexpr DevelopmentCommands forms{&has_main_window, &author_project_root, &resolve_author_path,
                                             &reload_main_window, &open_author_window};
  // The table is static, so a pointer to it stays valid after installation.
  return forms;
}

}  // namespace quorex::commands::development
