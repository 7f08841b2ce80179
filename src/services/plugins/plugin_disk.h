#pragma once

// The disk steps of the plug-in store, relative to open folders: entries are inspected and
// removed without following links, renamed without replacing anything, and a staged
// release is written file by file under its folder's descriptor.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services::plugins {

enum class DiskStep { create_staging, create_dir, write_file, rename, remove };

// Tests fail a step by answering an error number for it (0 lets it run).
using FaultHook = std::function<int(DiskStep, const std::filesystem::path&)>;

// True when any entry (a file, a folder, a link even to nothing) is at the path.
bool path_present(const std::filesystem::path& path);

// Removes a file or link itself, or a folder with everything inside it; a link's target is
// never touched. Nothing there is success. Failures: "Failed to inspect <path>: <error>",
// "Failed to remove <path>: <error>".
Status remove_path_if_present(const std::filesystem::path& path, const FaultHook& fault = {});

// The plugins folder, open for the renames between a plug-in's entries.
class PluginsFolder {
 public:
  // Opens an existing folder (links followed); the failure is the error number.
  static Result<PluginsFolder, int> open(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path entry(std::string_view name) const { return path_ / name; }
  bool present(std::string_view name) const;
  Status remove(std::string_view name, const FaultHook& fault) const;
  // Renames `from` to `to` inside the folder, never replacing; 0 or the error number.
  int rename(std::string_view from, std::string_view to, const FaultHook& fault) const;
  // Swaps the entries `a` and `b` in one step; 0 or the error number (EINVAL where the file
  // system cannot).
  int exchange(std::string_view a, std::string_view b, const FaultHook& fault) const;
  // Flushes the folder's entries; failures are ignored, the renames have been made.
  void sync() const;

 private:
  PluginsFolder(std::filesystem::path path, platform::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  std::filesystem::path path_;
  platform::UniqueFd fd_;
};

// A release being written: a new folder whose files are created only beneath its own
// descriptor, through no link, and flushed with their folders before it is promoted.
class StagingFolder {
 public:
  struct WriteError {
    bool creating_dir = false;
    std::filesystem::path dir;  // the folder that could not be made, when creating_dir
    int error = 0;
  };

  // Creates the folder, which must not exist; the failure is the error number.
  static Result<StagingFolder, int> create(const std::filesystem::path& path, const FaultHook& fault);

  // Writes `content` as the file `name` ("/"-separated, already checked), making its
  // folders; a file this call wrote earlier under the same name is replaced.
  Result<void, WriteError> write(std::string_view name, std::string_view content, const FaultHook& fault);
  // Flushes every folder made here, the staging folder last; 0 or the error number.
  int sync() const;

 private:
  StagingFolder(std::filesystem::path path, platform::UniqueFd fd) : path_(std::move(path)), root_(std::move(fd)) {}
  Result<int, WriteError> folder_for(std::string_view dir, const FaultHook& fault);

  std::filesystem::path path_;
  platform::UniqueFd root_;
  std::map<std::string, platform::UniqueFd, std::less<>> folders_;
  std::set<std::string, std::less<>> written_;
};

}  // namespace quorex::services::plugins
