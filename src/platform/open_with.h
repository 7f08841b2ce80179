#pragma once

// The applications the desktop offers for a file type, and starting one of them with a file.

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

struct DesktopHandler {
  std::string entry_path;    // the desktop entry's file, as the desktop reports it
  std::string display_name;  // empty when the entry names none
};

// The handlers of the type that `file_name` alone suggests (its content is never read):
// recommended ones first, then fallbacks, less those the desktop hides from menus. Entries
// without a file of their own are left out.
std::vector<DesktopHandler> handlers_for_file_name(const std::string& file_name);

// Starts the desktop entry `entry_path` with `file` as its one file, its standard streams on
// the null device, and does not wait for it. The entry's Exec field builds the arguments;
// no shell sees them. Errors are the desktop's own text.
Status launch_desktop_entry(const std::filesystem::path& entry_path, const std::filesystem::path& file);

}  // namespace quorex::platform
