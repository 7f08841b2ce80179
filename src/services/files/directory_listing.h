#pragma once

// The entries of one folder, in the order the system yields them; nothing is sorted or
// filtered.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "services/files/file_entry.h"

namespace quorex::files {

// Root paths of the Workspace Folders, which mark the entries that are workspace roots.
using WorkspaceRootSet = std::unordered_set<std::string>;

// Items that vanish or cannot be read between enumeration and the metadata read are left
// out.
Result<std::vector<FileEntry>> list_directory_entries(const std::string& path,
                                                      const std::optional<std::string>& active_workspace_root = {},
                                                      const WorkspaceRootSet* workspace_roots = nullptr);

// The same, handing each entry on as it is built.
Status for_each_directory_entry(const std::string& path, const std::optional<std::string>& active_workspace_root,
                                const WorkspaceRootSet* workspace_roots,
                                const std::function<void(FileEntry&&)>& each);

// A folder opened for listing, its names read; its entries are built as they are written.
class FolderListing {
 public:
  static Result<FolderListing> open(std::string path, std::optional<std::string> active_workspace_root = {});
  FolderListing(FolderListing&&) noexcept;
  FolderListing& operator=(FolderListing&&) noexcept;
  ~FolderListing();

  // Appends the entries as one JSON array in enumeration order, each as its metadata is read;
  // items that cannot be read leave no entry. Large folders are read by several threads.
  Status write_entries(json::Writer& w) const;

 private:
  struct Opened;
  explicit FolderListing(std::unique_ptr<Opened> opened);
  std::unique_ptr<Opened> opened_;
};

struct DirectoryReadFailure {
  std::string code;  // "io-error" or "permission-denied"
  std::string message;
  std::optional<std::string> path;
};

template <std::same_as<DirectoryReadFailure> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DirectoryReadFailure", json::required("code", &T::code),
                         json::required("message", &T::message), json::optional("path", &T::path));
}

// Appends one failure: `code`, `message`, then `path` or null.
void serialize_directory_read_failure(json::Writer& w, const DirectoryReadFailure& failure);

}  // namespace quorex::files

template <>
struct quorex::json::Write<quorex::files::DirectoryReadFailure> {
  static Status write(Writer& w, const quorex::files::DirectoryReadFailure& failure) {
    quorex::files::serialize_directory_read_failure(w, failure);
    return {};
  }
};

namespace quorex::files {

struct DirectoryReadResult {
  std::vector<FileEntry> entries;
  std::vector<DirectoryReadFailure> failures;
};

template <std::same_as<DirectoryReadResult> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DirectoryReadResult", json::required("entries", &T::entries),
                         json::required("failures", &T::failures));
}

// Like the listing, but every item that cannot be read is reported as a failure.
Result<DirectoryReadResult> read_plugin_directory(const std::string& path,
                                                  const std::optional<std::string>& active_workspace_root = {});

// Whether `path` is among `roots`, as given or trimmed of white space and trailing
// separators; and whether it is such a root other than the active one.
bool is_workspace_root(const std::string& path, const WorkspaceRootSet* roots);
bool is_child_workspace_root(const std::string& path, const std::optional<std::string>& active_root);

}  // namespace quorex::files
