/*
 * Builds the repository on the first get() and hands the same one to later callers. The
 * constructor writes the files, commits them and only then makes the changes, because git status
 * is measured against that commit. Git runs through the shell, and a failing step leaves ok()
 * false, so callers check it before using path().
 */
#pragma once

// A git repository of 100,000 small source files in 100 folders, committed, then 1,000
// modified, 200 new files staged and 500 left untracked; made once per run with git.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace quorex::bench {

class SourceTree {
 public:
  static SourceTree& get() {
    static SourceTree tree;
    return tree;
  }
  const std::filesystem::path& path() const { return repo_; }
  bool ok() const { return ok_; }

 private:
  SourceTree() : repo_(scratch_.root / "repo") {
    static const char* kExtensions[] = {"cpp", "h", "ts", "js", "py", "rs", "md", "json", "txt", "go"};
    for (int d = 0; d < 100; ++d) {
      const auto folder = repo_ / ("dir" + std::to_string(d));
      std::filesystem::create_directories(folder);
      for (int f = 0; f < 1000; ++f) {
        // Sizes run from 64 to 160 bytes in steps of 16.
        write(folder / ("f" + std::to_string(f) + "." + kExtensions[f % 10]), 64 + (f % 7) * 16);
      }
    }
    ok_ = sh("git init -q && git add -A && git -c user.name=b -c user.email=b@example.com commit -q -m tree");
    for (int i = 0; i < 1000; ++i) {
      // Gives 1,000 distinct files, f0 to f9 in each folder: i = 257 rewrites dir57/f2.ts. The new
      // 40 bytes match no committed size.
      const int f = i / 100;
      write(repo_ / ("dir" + std::to_string(i % 100)) / ("f" + std::to_string(f) + "." + kExtensions[f]), 40);
    }
    for (int i = 0; i < 200; ++i) write(repo_ / "staged" / ("s" + std::to_string(i) + ".ts"), 50);
    for (int i = 0; i < 500; ++i) write(repo_ / ("dir" + std::to_string(i % 100)) / ("u" + std::to_string(i) + ".py"), 30);
    // Adds only the staged folder, so the u files stay untracked.
    ok_ = ok_ && sh("git add staged && git status --porcelain=v2 > /dev/null");
  }
  void write(const std::filesystem::path& file, std::size_t bytes) {
    std::filesystem::create_directories(file.parent_path());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string content(bytes, 'x');
    (void)::write(fd, content.data(), content.size());
    ::close(fd);
  }
  bool sh(const std::string& command) const {
    return std::system(("cd '" + repo_.string() + "' && " + command).c_str()) == 0;
  }

  // Declared before repo_, whose path is derived from its root.
  Scratch scratch_;
  std::filesystem::path repo_;
  bool ok_ = false;
};

}  // namespace quorex::bench
