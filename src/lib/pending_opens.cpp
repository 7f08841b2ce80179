/*
 * Collects the paths the system asks the program to open and holds them until they are taken. The
 * arguments of this process and of later starts go through args_to_paths into one mutex-guarded
 * list, which take_pending_os_open_paths empties. A later start also brings a window forward and
 * sends an event; that event carries no paths, so its receivers have to fetch them from the list.
 */
#include "lib/pending_opens.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "capture_host/pending_capture_open.h"
#include "core/poison_mutex.h"
#include "core/unicode.h"
#include "lib/main_window.h"
#include "shell/app.h"
#include "shell/file_urls.h"

namespace quorex::pending_opens {

namespace {

PoisonMutex<std::vector<std::string>>& pending() {
  // Allocated once and not freed, so the list stays usable for threads still running while the
  // process exits.
  static auto* list = new PoisonMutex<std::vector<std::string>>("pending OS opens lock is poisoned");
  return *list;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The URL scheme, when the text starts with one (letters, then letters, digits, "+", "-" or ".", then ":").
std::optional<std::string_view> url_scheme(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') return text.substr(0, i);
    if (!(is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> os_open_arg_to_path(std::string_view argument) {
  auto text = trim_unicode_space(argument);
  if (text.empty()) return std::nullopt;
  auto scheme = url_scheme(text);
  // A single letter before the colon is read as part of a plain path, as in C:/notes, and not as a
  // scheme.
  if (!scheme || scheme->size() == 1) return std::string(text);
  std::string lower(*scheme);
  for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower == "file") return shell::file_url_to_path(text);
  return std::nullopt;
}

// For example, the arguments quorex, -v and a.md give just a.md. The first argument is skipped by
// position, whatever it holds.
std::vector<std::string> args_to_paths(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto& arg = args[i];
    if (!arg.empty() && arg[0] == '-') continue;
    if (auto path = os_open_arg_to_path(arg)) paths.push_back(std::move(*path));
  }
  return paths;
}

void queue_pending_os_open_paths(std::vector<std::string> paths) {
  if (paths.empty()) return;
  (void)pending().with([&](std::vector<std::string>& list) {
    list.insert(list.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
  });
}

std::vector<std::string> take_pending_os_open_paths() {
  // The list is swapped for an empty one under the lock, so a path is handed out once even when
  // two callers ask together.
  auto taken = pending().with([](std::vector<std::string>& list) { return std::exchange(list, {}); });
  // A poisoned lock gives an empty list instead of an error.
  return taken ? std::move(*taken) : std::vector<std::string>{};
}

void queue_startup_open_args(const shell::App& app) { queue_pending_os_open_paths(args_to_paths(app.args())); }

namespace {

// Counts only when the path names a regular file; a missing file or a failed check means nothing
// is waiting.
bool capture_open_pending() {
  auto path = capture_host::pending_capture_open_path();
  std::error_code error;
  return path && std::filesystem::is_regular_file(*path, error);
}

}  // namespace

void forward_second_instance_open(shell::App& app, const std::vector<std::string>& args) {
  auto paths = args_to_paths(args);
  // The capture host starts the program without arguments to hand over its open; the window
  // that takes it comes forward as for a path.
  const bool capture_waiting = paths.empty() && capture_open_pending();
  if (paths.empty() && !capture_waiting) return;
  // Queued before the event at the end is sent, so a page that reacts at once finds the paths.
  queue_pending_os_open_paths(std::move(paths));

  auto& windows = app.windows();
  auto labels = windows.labels();
  // The choice goes from the focused main-kind window to "main", then to the first main-kind
  // window in the list.
  std::optional<std::string> chosen;
  for (const auto& label : labels) {
    if (!lib::is_main_kind(label)) continue;
    auto focused = windows.is_focused(label);
    if (focused && *focused) {
      chosen = label;
      break;
    }
  }
  if (!chosen && windows.exists("main")) chosen = "main";
  if (!chosen) {
    for (const auto& label : labels) {
      if (lib::is_main_kind(label)) {
        chosen = label;
        break;
      }
    }
  }
  // With no window to bring forward, the paths stay queued for a later take.
  if (!chosen) return;
  (void)windows.unminimize(*chosen);
  (void)windows.show(*chosen);
  (void)windows.focus(*chosen);
  // A waiting capture has put nothing into this list, so no event is sent for it. The payload is
  // the JSON text null.
  if (!capture_waiting) app.events().emit_all("os-open", "null");
}

}  // namespace quorex::pending_opens
