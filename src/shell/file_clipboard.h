#pragma once

// The desktop clipboard as other file managers use it: a list of files to copy or to move.
// The lists travel in two formats: GNOME's "x-special/gnome-copied-files" and the URI list
// with KDE's cut marker beside it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::shell {

enum class FileClipboardOperation { Copy, Cut };

struct ClipboardFileList {
  std::vector<std::string> paths;  // absolute local paths
  FileClipboardOperation operation = FileClipboardOperation::Copy;
  bool operator==(const ClipboardFileList&) const = default;
};

inline constexpr std::string_view kGnomeCopiedFilesTarget = "x-special/gnome-copied-files";
inline constexpr std::string_view kUriListTarget = "text/uri-list";
inline constexpr std::string_view kKdeCutSelectionTarget = "application/x-kde-cutselection";

// The longest clipboard list taken from another program; a longer one is not read.
inline constexpr std::size_t kMaxClipboardListBytes = 16 * 1024 * 1024;

// The texts one list is offered as.
struct ClipboardFileTexts {
  std::string gnome_copied_files;  // "copy" or "cut", then one file URI a line
  std::string uri_list;            // one file URI a line, each ended by CRLF
  std::string plain_text;          // the paths, one a line
};
ClipboardFileTexts clipboard_file_texts(const ClipboardFileList& list);

// GNOME's list: its first line says "copy" or "cut"; only local file URIs are kept. Nothing
// for another first line or a list without a local file.
std::optional<ClipboardFileList> parse_gnome_copied_files(std::string_view text);

// A URI list, with the KDE marker when one came ("1" marks a cut). Nothing without a local file.
std::optional<ClipboardFileList> parse_uri_list_files(std::string_view uri_list, std::optional<std::string_view> kde_cut);

// What the clipboard holds: the file list, nothing when it holds none (text, say), and whether
// this program put it there.
struct ClipboardContents {
  std::optional<ClipboardFileList> list;
  bool ours = false;
  bool operator==(const ClipboardContents&) const = default;
};

// The clipboard of the desktop session. Calls may come from any thread; `done` runs on the
// display's thread.
class FileClipboard {
 public:
  virtual ~FileClipboard() = default;
  virtual void write(ClipboardFileList list, std::function<void(Status)> done) = 0;
  virtual void read(std::function<void(ClipboardContents)> done) = 0;
};

}  // namespace quorex::shell
