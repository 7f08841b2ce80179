#pragma once

#include <string>
#include <vector>

#include "shell/file_drag_out.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkDragContext GdkDragContext;

namespace quorex::shell {

class GtkWindows;

// Lets a window's view begin drags of files: keeps a copy of the view's last button press or
// motion event, which a drag begins from (the event still goes on to the page). Main thread only.
void attach_drag_source(WebKitWebView* view);

// The paths of a drag that a window of this program began, or nullptr for any other drag.
const std::vector<std::string>* dragged_out_paths(GdkDragContext* context);

// Drags of files out of the GTK windows, offered as "text/uri-list" and as text. Create it after
// the display is open.
class GtkFileDragOut final : public FileDragOut {
 public:
  explicit GtkFileDragOut(GtkWindows& windows) : windows_(windows) {}
  void start(FileDragRequest request, std::function<void(Result<DragOutcome>)> done) override;

 private:
  GtkWindows& windows_;
};

}  // namespace quorex::shell
