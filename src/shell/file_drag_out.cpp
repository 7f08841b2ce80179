/*
 * Checks a page's drag request before it goes to the display, and names the outcome for the page.
 * The checks look at the text of the paths alone, not at whether the files exist.
 */
#include "shell/file_drag_out.h"

#include <utility>

namespace quorex::shell {

std::string_view drag_outcome_text(DragOutcome outcome) {
  return outcome == DragOutcome::Dropped ? "Dropped" : "Cancelled";
}

Result<FileDragRequest> read_file_drag_request(std::string window_label, const std::vector<std::string>& items,
                                               std::string icon) {
  if (items.empty()) return fail("Failed to start the drag: no items were given");
  // One bad path refuses the whole drag, so no part of a selection is left behind unnoticed.
  for (const auto& path : items) {
    // A C string would end at the NUL and so name a different file.
    if (path.find('\0') != std::string::npos) return fail("Failed to start the drag: a path holds a NUL byte");
    if (!path.starts_with('/')) return fail("Failed to start the drag of " + path + ": the path is not absolute");
  }
  if (icon.find('\0') != std::string::npos) return fail("Failed to start the drag: the icon path holds a NUL byte");
  // An empty icon is allowed and passes through unchanged.
  if (!icon.empty() && !icon.starts_with('/')) {
    return fail("Failed to start the drag: the icon path " + icon + " is not absolute");
  }
  return FileDragRequest{std::move(window_label), items, std::move(icon)};
}

}  // namespace quorex::shell
