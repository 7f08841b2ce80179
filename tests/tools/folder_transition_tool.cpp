// quorex_transition_tool COMMAND FOLDER: runs one folder transition on the home folder that
// QUOREX_HOME names, for end-to-end tests that need a home in a given state. COMMAND is
// "promote", "local" or "portable". With QUOREX_TEST_STOP_FOLDER_TRANSITION set, the process
// ends in the middle of the transition as a crash would.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "folder_store/folder_registry.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/transitions/folder_transition.h"

int main(int argc, char** argv) {
  using namespace quorex::folder_store;
  const char* home = std::getenv("QUOREX_HOME");
  if (argc != 3 || home == nullptr) {
    std::fprintf(stderr, "usage: QUOREX_HOME=... quorex_transition_tool promote|local|portable FOLDER\n");
    return 2;
  }
  const std::string_view command = argv[1];
  FolderTransitionRequest request;
  if (command == "promote") {
    request = PromoteStructuredLocalRequest{};
  } else if (command == "local" || command == "portable") {
    request = ConvertStorageRequest{command == "portable"};
  } else {
    std::fprintf(stderr, "unknown command: %s\n", argv[1]);
    return 2;
  }
  // Ends the process right after the named step, as a crash would, to leave a home for the
  // start-up recovery.
  if (const char* stop = std::getenv("QUOREX_TEST_STOP_FOLDER_TRANSITION"); stop != nullptr) {
    set_folder_transition_stop_hook([wanted = std::string(stop)](std::string_view kind, std::string_view step) {
      if (wanted == std::string(kind) + ":" + std::string(step)) std::_Exit(86);
      return false;
    });
  }
  auto store = open_folder_store(home);
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().message().c_str());
    return 1;
  }
  auto outcome = run_folder_transition_locked(*store, argv[2], request, structured::unix_now_ms());
  if (!outcome) {
    std::fprintf(stderr, "%s\n", outcome.error().message().c_str());
    return 1;
  }
  std::printf("%s\n", outcome->storage_root.c_str());
  return 0;
}
