/*
 * Decides at start-up whether Quorex Home carries a different or missing profile epoch and, if so,
 * empties it. The job returns early for a missing home, a fresh one or one whose epoch matches;
 * otherwise hard_reset_profile vets the home and the cache roots, then removes them entry by entry
 * through remove_reset_path. The first failure ends the run and leaves the later entries in place.
 */
#include "startup_updates/jobs/hard_profile_reset.h"

#include <array>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/io_error.h"
#include "core/quorex_home.h"
#include "core/read_file.h"
#include "lib/startup_log.h"

namespace quorex::startup_updates::jobs {

namespace fs = std::filesystem;

namespace {

// Compared for equality, so a profile of a higher epoch is reset just like one of a lower epoch.
constexpr std::uint32_t kCurrentProfileEpoch = 2;

// The entries of Quorex Home that belong to the program, in the order a reset removes them.
constexpr std::array<std::string_view, 14> kResetList{
    "profile.json", "config.toml", "app.db",   "reset-journal.json", "state",           "data",      "quorets",
    "workspaces",   "plugins",     "themes",   "recovery",           "open-with-probes", "bootstrap", "bin"};

bool is_reset_entry(std::string_view name) {
  for (auto entry : kResetList) {
    if (entry == name) return true;
  }
  return false;
}

// True when `inner` equals `outer` or lies below it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;
    // Whole components are compared, so /home/u/q2 is not within /home/u/q although its text
    // starts the same way.
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

bool independent_cache_root(const fs::path& root, const fs::path& home) {
  // "/" is absolute but has an empty relative path; accepting it would hand the whole file system
  // to the removal.
  if (!root.is_absolute() || root.relative_path().empty()) return false;
  // Normalizing resolves ".." in the text, so /c/x/../q is compared as /c/q and an overlap spelled
  // that way is still found.
  const auto r = root.lexically_normal(), h = home.lexically_normal();
  // Both directions matter: a root above the home would take the home with it, lock included.
  return !within(r, h) && !within(h, r);
}

// A folder the program may reset holds nothing but the program's own entries; QUOREX_HOME
// naming a user's folder must never cost the user its files.
Status check_is_quorex_home(const fs::path& home) {
  std::error_code error;
  for (fs::directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    if (!is_reset_entry(name)) {
      return fail("Refusing to reset " + home.string() + ": it holds " + name +
                  ", which is not part of a Quorex Home");
    }
  }
  // A failed increment turns the iterator into the end one, so a broken listing looks complete
  // until the error is checked here.
  if (error) return fail("Failed to read Quorex Home: " + io_error_text(error));
  return {};
}

// The lock of the running instance stays: removing it would let a second start lock a new file.
Status remove_state_keeping_lock(const fs::path& home) {
  const fs::path state = home / home::kInstanceLockFolder;
  std::error_code error;
  const auto status = fs::symlink_status(state, error);
  // If the folder is missing, is a link or holds no lock, there is nothing to keep and the entry
  // goes as a whole.
  if (!fs::is_directory(status) || !fs::exists(fs::symlink_status(home::instance_lock_path(home), error))) {
    return remove_reset_path(state);
  }
  // The paths are gathered first, so nothing is deleted while the folder is still being listed.
  std::vector<fs::path> inside;
  for (fs::directory_iterator it(state, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename() != home::kInstanceLockName) inside.push_back(it->path());
  }
  if (error) return fail("Failed to read " + state.string() + ": " + io_error_text(error));
  for (const auto& path : inside) QX_TRY_VOID(remove_reset_path(path));
  return {};
}

}  // namespace

bool is_fresh_home(const fs::path& home) {
  std::error_code error;
  for (fs::directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename() != home::kInstanceLockFolder || !it->is_directory(error) || it->is_symlink(error)) {
      return false;
    }
    for (fs::directory_iterator in(it->path(), error); !error && in != end; in.increment(error)) {
      if (in->path().filename() != home::kInstanceLockName) return false;
    }
  }
  // A folder that could not be listed does not count as fresh.
  return !error;
}

Status remove_reset_path(const fs::path& path) {
  std::error_code error;
  // The link itself is inspected, so a dangling link still counts as existing and gets removed.
  const auto status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) {
    // A missing entry is success, whether or not the library also reports it as an error.
    if (!error || error == std::errc::no_such_file_or_directory) return {};
    return fail("Failed to inspect " + path.string() + ": " + io_error_text(error));
  }
  if (fs::is_directory(status)) {
    // An entry the running program removed while the walk went on is gone as asked: walk again.
    for (int tries = 0; tries < 3; ++tries) {
      error.clear();
      fs::remove_all(path, error);
      if (error != std::errc::no_such_file_or_directory) break;
    }
    // When the third walk still met a vanished entry, the result is success only if the path
    // itself is gone.
    if (error == std::errc::no_such_file_or_directory && !fs::exists(fs::symlink_status(path))) error.clear();
  } else {
    fs::remove(path, error);
    if (error == std::errc::no_such_file_or_directory) error.clear();
  }
  if (error) return fail("Failed to remove " + path.string() + ": " + io_error_text(error));
  return {};
}

Status hard_reset_profile(const fs::path& quorex_home, const std::vector<fs::path>& cache_roots) {
  if (!quorex_home.is_absolute()) return fail("Quorex Home must be absolute for hard profile reset");
  QX_TRY_VOID(check_is_quorex_home(quorex_home));
  for (const auto& root : cache_roots) {
    if (!independent_cache_root(root, quorex_home)) {
      return fail("Hard-reset cache root is not an independent absolute path");
    }
  }
  // profile.json goes first, so a reset that fails halfway through the home leaves no epoch
  // behind, and the next start resets again while other entries remain.
  for (auto entry : kResetList) {
    QX_TRY_VOID(entry == home::kInstanceLockFolder ? remove_state_keeping_lock(quorex_home)
                                                    : remove_reset_path(quorex_home / entry));
  }
  for (const auto& root : cache_roots) QX_TRY_VOID(remove_reset_path(root));
  return {};
}

Status hard_profile_reset_job(const StartupJobContext& context) {
  const auto& home = context.quorex_home;
  std::error_code error;
  // This check follows links, the next one does not: a dangling link ends the job quietly, while a
  // link to an existing folder is refused.
  if (!fs::exists(fs::status(home, error)) || error) return {};
  const auto own = fs::symlink_status(home, error);
  if (error) return fail("Failed to inspect Quorex Home: " + io_error_text(error));
  if (!fs::is_directory(own)) return fail("Quorex Home is not a real directory");
  // Opened only to report an unreadable home; is_fresh_home would merely answer false and let the
  // job go on to the reset.
  fs::directory_iterator first(home, error);
  if (error) return fail("Failed to read Quorex Home: " + io_error_text(error));
  // The first start: nothing there but the lock this run holds.
  if (is_fresh_home(home)) return {};

  const auto profile = home / "profile.json";
  if (fs::is_regular_file(profile, error)) {
    auto bytes = read_whole_file(profile);
    if (!bytes) return fail("Failed to read profile epoch: " + bytes.error());
    auto epoch = lib::parse_epoch_document(*bytes);
    // A profile that is present but unreadable as an epoch document stops the job with an error;
    // only a missing one or another epoch leads to the reset.
    if (!epoch) return fail("profile.json is not the current epoch document");
    if (epoch->profile_epoch == kCurrentProfileEpoch) return {};
  }
  return hard_reset_profile(home, context.cache_roots);
}

Result<std::vector<fs::path>> hard_reset_cache_roots(std::string_view app_identifier) {
  auto folder = QX_TRY(home::resolve_app_cache_dir(app_identifier));
  return std::vector<fs::path>{folder};
}

}  // namespace quorex::startup_updates::jobs
