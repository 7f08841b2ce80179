#pragma once

// Open-with: the applications the desktop offers for a file's type, starting one of them
// with the file, and the empty probe files that stand for a type when no file is at hand.

#include <concepts>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::open_with {

struct OpenWithHandler {
  std::string appBundlePath;  // the desktop entry's file
  std::string displayName;

  friend bool operator==(const OpenWithHandler&, const OpenWithHandler&) = default;
};

template <std::same_as<OpenWithHandler> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("OpenWithHandler", json::required("appBundlePath", &T::appBundlePath),
                         json::required("displayName", &T::displayName));
}

// "Invalid file path: <cause>" when the path (links followed) cannot be examined,
// "Path is not a file" for anything but a regular file.
Status validate_open_with_file_path(const std::string& path);

// The text after the last dot of the path's file name; none without a dot or when the only
// dot begins the name. "archive." has the empty extension.
std::optional<std::string> file_extension(const std::string& path);

// The handlers of the path's type, guessed from its name alone: no extension, or one that is
// not UTF-8, gives the empty list. One entry per desktop file (canonical path, byte for
// byte; the first wins), sorted by display name in full lower case, byte order, stable.
std::vector<OpenWithHandler> list_open_with_handlers(const std::string& path);

// Checks before launching: "Application not found" when `app` cannot be examined or is not
// a file, "Application is not a handler for this file" when the file's type does not list it.
Status validate_open_with_handler(const std::string& file_path, const std::string& app);

// Starts `app` with `file_path`: "handler not found: <cause>", "handler is not an executable
// file", "could not launch application: <cause>".
Status open_path_with_handler(const std::string& file_path, const std::string& app);

// The probe "probe.<extension>" in `home`/open-with-probes, created empty once. The
// extension is trimmed, stripped of leading dots and lower-cased; empty, or holding "/",
// "\", NUL or a dot: "Invalid extension".
Result<std::string> ensure_open_with_probe(const std::filesystem::path& home, const std::string& extension);

}  // namespace quorex::open_with
