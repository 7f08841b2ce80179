#pragma once

// The write operation: a captured page saved as a Markdown note in the root of a Workspace
// Folder, made a member, and given the property values the extension chose.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "capture_host/capture_records.h"
#include "capture_host/capture_request.h"
#include "folder_store/folder_store.h"
#include "workspace/model/property.h"

namespace quorex::capture_host {

// The title trimmed, stripped of the nine characters file names refuse and of control
// characters, cut at 80 characters, trimmed again and of full stops at both ends; "Untitled"
// when nothing is left. Followed by ".md".
std::string capture_title_to_file_stem(std::string_view title);

// The submitted ids, in request order and with repeats, that name options of `property`;
// nothing for a property without configuration.
std::vector<std::string> select_capture_option_ids(const std::vector<std::string>& submitted,
                                                   const workspace::PropertyDef& property);

// `name` when nothing is found at folder/name, else "<base> (n).md" for the first free n from
// 2 to 9999, else "<base>-<uuid>.md" untested; names in `taken` count as found. Names compare
// as the file system does.
std::string unique_capture_note_path(const std::filesystem::path& folder, std::string_view name,
                                     const std::set<std::string>& taken = {});

// Creates the note under a free name, never replacing an entry: a name taken between the test
// and the creation moves on to the next free one. The content is synced with its folder.
// Answers the file name; failure: "failed to write capture file: {}".
Result<std::string> create_capture_note(const std::filesystem::path& folder, std::string_view wanted,
                                        std::string_view markdown);

// The operation's failure: its code ("payload" or "write") and message.
struct CaptureWriteError {
  std::string code;
  std::string message;
};

Result<WriteResult, CaptureWriteError> write_captured_page(const folder_store::FolderStore& store,
                                                           const json::Value& payload);

}  // namespace quorex::capture_host
