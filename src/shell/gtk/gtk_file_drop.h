#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/window_drag_drop.h"

typedef struct _WebKitWebView WebKitWebView;

namespace quorex::shell {

// Reports one window drag event: kind, dropped paths, pointer in physical pixels.
using FileDropSink = std::function<void(WindowDragKind, const std::vector<std::string>&, double x, double y)>;

// Takes drags of local files from other programs, and files dragged out of this program's windows
// coming back, away from the web view and reports them to `sink`; every other drag (data, links,
// the page's own drags) stays with the page.
// Main thread only; the state lives as long as the view.
void attach_file_drop(WebKitWebView* view, FileDropSink sink);

}  // namespace quorex::shell
