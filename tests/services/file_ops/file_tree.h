/*
 * Gives file tests a private folder with helpers that take relative names and return absolute
 * paths, and lets them look into the trash belonging to the same test. The environment is set up
 * first and the folder after it, and the canonical root is taken last.
 */
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::testing {

// A real temporary tree beside a fake XDG data folder, so the trash lands in the test's own
// $XDG_DATA_HOME/Trash.
class FileTree {
 public:
  // Results are compared as text, so the root is made canonical; a temporary folder reached
  // through a link would otherwise be spelled differently. `dir_` must stay declared before
  // `root_`, which reads it.
  FileTree() : root_(std::filesystem::canonical(dir_.path()).native()) {}

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  std::string write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    std::ofstream(path(relative), std::ios::binary) << content;
    return path(relative);
  }

  std::string dir(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
    return path(relative);
  }

  static std::optional<std::string> read(const std::string& absolute) {
    // A file that cannot be opened gives nullopt, while an empty file gives an empty string.
    std::ifstream in(absolute, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static bool exists(const std::string& absolute) {
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as existing.
    return ::lstat(absolute.c_str(), &info) == 0;
  }

  std::filesystem::path trash() const { return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Trash"; }

  // Names in the trash's files/ folder.
  std::set<std::string> trashed() const {
    std::set<std::string> names;
    std::error_code error;
    // The error code keeps a missing trash folder from throwing; the set is then empty.
    for (const auto& entry : std::filesystem::directory_iterator(trash() / "files", error)) {
      names.insert(entry.path().filename().native());
    }
    return names;
  }

  // The text of files/<name>'s info file.
  std::optional<std::string> trash_info(const std::string& name) const {
    return read((trash() / "info" / (name + ".trashinfo")).native());
  }

 private:
  HomeEnv env_;
  TempDir dir_;
  std::string root_;
};

}  // namespace quorex::testing
