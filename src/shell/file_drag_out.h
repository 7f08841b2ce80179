#pragma once

// Files dragged out of a window to other programs.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::shell {

// How a drag out of the window ended, as the page hears it: "Dropped" or "Cancelled".
enum class DragOutcome { Dropped, Cancelled };
std::string_view drag_outcome_text(DragOutcome outcome);

struct FileDragRequest {
  std::string window_label;
  std::vector<std::string> paths;  // absolute local paths
  std::string icon_path;           // an image shown under the pointer; empty for the default drag icon
};

// Reads a start_drag call's {items, icon}: the items are absolute paths, at least one.
Result<FileDragRequest> read_file_drag_request(std::string window_label, const std::vector<std::string>& items,
                                               std::string icon);

// The display's drags. `start` may be called from any thread (not the display's own: it may read
// the icon from disk first); `done` runs once on the display's thread, with the outcome or why the
// drag could not start.
class FileDragOut {
 public:
  virtual ~FileDragOut() = default;
  virtual void start(FileDragRequest request, std::function<void(Result<DragOutcome>)> done) = 0;
};

}  // namespace quorex::shell
