#pragma once

// The open operation: the payload checked against the destinations, stored as the pending
// capture open, and the program started so that the running application takes it.

#include <functional>

#include "capture_host/open_payload.h"
#include "core/result.h"
#include "folder_store/folder_store.h"

namespace quorex::capture_host {

// Starts the application, not waiting for it; the failure's message as the reply shows it.
using ProgramStarter = std::function<Status()>;

// The program from /proc/self/exe by posix_spawn, without arguments, in a new session, with
// this process's environment, its standard handles on /dev/null and the default dispositions
// of SIGCHLD and SIGPIPE. Failures: the system's text for the executable's path, "failed to
// launch Quorex: {}".
Status start_quorex_detached();

// A payload naming a listed destination and an absolute path inside its root, without NUL
// or "..". Failures: "Workspace Folder '{}' was not found", the listing's text, "Capture open
// target is not inside the Workspace Folder".
Status check_capture_open_target(const folder_store::FolderStore& store, const OpenPayload& payload);

}  // namespace quorex::capture_host
