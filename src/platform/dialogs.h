#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorex::platform {

// Whether a window display is open; without one no dialog can be shown.
bool dialogs_available();

enum class MessageKind { Info, Warning, Error };

struct MessageDialog {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::Info;
  std::vector<std::string> buttons;  // labels from left to right; the first is the default
  std::string dismissed;             // the answer when the dialog is closed without a button
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "png"
};

struct FileDialog {
  bool save = false;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> title;
  std::optional<std::string> default_path;  // a folder to start in, or a file to preselect
  std::vector<FileFilter> filters;
};

// Both show the dialog on the display's main thread and call `done` there once, with the
// label of the button pressed, or with the chosen paths (none when cancelled).
void show_message(MessageDialog dialog, std::function<void(std::string pressed)> done);
void show_file_dialog(FileDialog dialog, std::function<void(std::vector<std::string> paths)> done);

}  // namespace quorex::platform
