#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "shell/single_instance.h"

namespace quorex::lib {

// What a window-mode start holds on its Quorex Home.
struct HomeClaim {
  enum class Outcome {
    Owner,       // this process holds the home
    HandedOver,  // a running instance took the arguments: exit with 0
    InUse,       // another process holds the home, and it could not be reached: exit
    Unlocked,    // the home's lock could not be taken: run, but settle nothing
  };
  Outcome outcome = Outcome::Unlocked;
  std::unique_ptr<shell::SingleInstance> instance;  // none when the socket could not be made
  std::optional<platform::FileLock> lock;           // state/instance.lock, held while running
};

// Hands the arguments to a running instance, or claims `home`: its single-instance socket (a
// failure there is only reported) and the lock in the home, which alone makes this process
// the owner. The owner settles interrupted bulk renames, extractions, plug-in installs and staged
// files before
// anything else touches the files. What went wrong goes to standard error.
HomeClaim claim_quorex_home(const std::filesystem::path& home, std::vector<std::string> args,
                            shell::SingleInstance::Handler on_second_instance);

// Settles the staged names (see core/staged_name.h) killed writers left in the home's own
// folders, as the next write there would; run by the owner at its claim, when no writer of its
// own has started. Links are never followed, and the plug-in folders are left to the plug-in
// install settle.
void sweep_home_staged_names(const std::filesystem::path& home);

}  // namespace quorex::lib
