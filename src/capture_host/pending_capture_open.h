#pragma once

// The hand-over of an open request from the capture host to the running application: one
// file, state/pending-capture-open.json in Quorex Home, written by the host and taken once.

#include <filesystem>
#include <optional>

#include "capture_host/open_payload.h"
#include "core/result.h"

namespace quorex::capture_host {

// The file's path; the home folder's error unchanged. Creates nothing.
Result<std::filesystem::path> pending_capture_open_path();

// Replaces the pending open whole through a synced temporary sibling, so a take finds the
// old payload, the new one, or nothing, never a part. Creates the home folder's layout.
// Failures: the home folder's messages, "failed to serialize pending capture open: <cause>",
// "failed to write pending capture open: <io error>".
Status write_pending_capture_open(const OpenPayload& payload);

// Takes the waiting open and removes it; none when nothing waits (no file, or a folder of
// that name). Each written payload is returned by at most one take, and a payload written
// while a take runs waits for the next take.
// Failures: "failed to read pending capture open: <io error>" (the file stays), "pending
// capture open is invalid: <parser message>" (the file is gone).
Result<std::optional<OpenPayload>> take_pending_capture_open();

}  // namespace quorex::capture_host
