#pragma once

// Answers one request of a browser extension: ping, the destinations, a captured page
// written, or an open handed to the application. Never fails: a failure is the reply.

#include "capture_host/capture_open.h"
#include "capture_host/capture_request.h"
#include "folder_store/folder_store.h"

namespace quorex::capture_host {

struct CaptureHost {
  folder_store::FolderStore store;  // opened and Ready
  ProgramStarter start_program = start_quorex_detached;
};

CaptureResponse handle_capture_request(const CaptureHost& host, const CaptureRequest& request);

}  // namespace quorex::capture_host
