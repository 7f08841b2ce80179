#pragma once

#include <optional>

#include "capture_host/open_payload.h"
#include "core/result.h"

namespace quorex::commands {

// The capture host's waiting open, answered once; null when nothing waits.
Result<std::optional<capture_host::OpenPayload>> take_pending_capture_open_cmd();

// Writes the capture host's launcher and browser manifests again.
Status register_capture_host_cmd();

}  // namespace quorex::commands
