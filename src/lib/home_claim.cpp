/*
 * Sorts a start of the program into one of four outcomes with two separate guards: a socket that
 * can pass the arguments on, and a file lock that decides ownership. The recovery calls are
 * reached only with the lock held, because another process might still be writing the files they
 * settle. Both guards move into the returned HomeClaim, so the caller has to keep it for as long
 * as it uses the home.
 */
#include "lib/home_claim.h"

#include <cstdio>
#include <system_error>

#include "core/io_error.h"
#include "core/quorex_home.h"
#include "lib/rename_recovery.h"
#include "services/filesystem/staged_settle.h"
#include "services/plugins/plugin_install.h"

namespace quorex::lib {

namespace {

// Levels below the home that are still settled: with 4, home/a/b/c/d is settled but its subfolders
// are not entered.
constexpr int kSweepDepth = 4;

void sweep_below(const std::filesystem::path& folder, int depth) {
  services::settle_staged_names(folder);
  if (depth == 0) return;
  std::error_code error;
  // The error_code forms keep an unreadable folder from throwing; the loop just ends and the sweep
  // goes on elsewhere.
  std::filesystem::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    std::error_code kind_error;
    const auto status = it->symlink_status(kind_error);
    if (kind_error || !std::filesystem::is_directory(status)) continue;
    // The plug-ins folder is settled by the install settle above.
    if (depth == kSweepDepth && it->path().filename() == "plugins") continue;
    sweep_below(it->path(), depth - 1);
  }
}

}  // namespace

void sweep_home_staged_names(const std::filesystem::path& home) { sweep_below(home, kSweepDepth); }

HomeClaim claim_quorex_home(const std::filesystem::path& home, std::vector<std::string> args,
                            shell::SingleInstance::Handler on_second_instance) {
  HomeClaim claim;
  auto acquired = shell::SingleInstance::acquire(home, std::move(args), std::move(on_second_instance));
  if (!acquired) {
    std::fprintf(stderr, "quorex: %s\n", acquired.error().c_str());
  } else if (!*acquired) {
    // A null instance without an error means that a running process has taken the arguments.
    claim.outcome = HomeClaim::Outcome::HandedOver;
    return claim;
  } else {
    claim.instance = std::move(*acquired);
  }

  const std::filesystem::path lock_path = home::instance_lock_path(home);
  std::error_code error;
  // The error is not looked at: if the folder cannot be made, taking the lock below fails and is
  // reported.
  std::filesystem::create_directories(lock_path.parent_path(), error);
  auto locked = platform::try_lock_exclusive(lock_path);
  if (!locked) {
    if (locked.error().busy()) {
      std::fprintf(stderr, "quorex: another instance is using %s and could not be reached\n", home.c_str());
      claim.outcome = HomeClaim::Outcome::InUse;
      // Gives up a socket taken above, so that this process does not answer later starts for a
      // home it does not hold.
      claim.instance.reset();
    } else {
      std::fprintf(stderr, "quorex: failed to lock %s: %s; interrupted operations are left as they are\n",
                   lock_path.c_str(), locked.error().text().c_str());
    }
    // For any failure other than a busy lock the outcome is still the default, Unlocked, and the
    // socket is kept.
    return claim;
  }
  claim.lock = std::move(*locked);
  claim.outcome = HomeClaim::Outcome::Owner;
  recover_interrupted_bulk_renames();
  recover_interrupted_extractions();
  if (auto settled = services::plugins::settle_plugin_installs(home / "plugins"); !settled) {
    std::fprintf(stderr, "quorex: %s\n", settled.error().c_str());
  }
  sweep_home_staged_names(home);
  return claim;
}

}  // namespace quorex::lib
