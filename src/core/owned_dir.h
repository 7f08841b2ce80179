#pragma once

#include <dirent.h>

#include <memory>

namespace quorex {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A directory stream, closed when it goes out of scope.
using OwnedDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace quorex
