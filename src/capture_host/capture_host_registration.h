#pragma once

// What browsers need to start the capture host: a launcher script in Quorex Home's bin
// folder, a Chrome and a Firefox manifest in its state folder, and copies of them in the
// native-messaging folders of the browsers the user has.

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::capture_host {

inline constexpr const char* kCaptureHostName = "com.quorex.capture";
inline constexpr const char* kCaptureHostDescription = "Quorex Capture host";

// The extensions allowed to talk to the host, from the application configuration.
struct CaptureHostExtensions {
  std::vector<std::string> chrome_ids;  // each becomes "chrome-extension://<id>/"
  std::string firefox_id;
};
Result<CaptureHostExtensions> capture_host_extensions();

// "#!/bin/sh" and a line exec-ing the program, its path single-quoted, with "--capture-host"
// and the browser's arguments.
std::string capture_host_launcher_script(const std::filesystem::path& executable);

// Keys in byte order, one per line, two spaces a level, no final line break.
std::string chrome_capture_manifest(const std::filesystem::path& launcher, const CaptureHostExtensions& extensions);
std::string firefox_capture_manifest(const std::filesystem::path& launcher, const CaptureHostExtensions& extensions);

// Writes everything again for the program at `executable`, each file through a synced
// temporary sibling. A browser copy that cannot be written is passed over.
Status register_capture_host_for(const std::filesystem::path& executable);

// The same for the running program (/proc/self/exe).
Status register_capture_host();

}  // namespace quorex::capture_host
