#pragma once

// A fresh temporary folder for one benchmark run, removed with everything in it afterwards.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace quorex::bench {

struct Scratch {
  std::filesystem::path root;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // Points the XDG folders at fresh folders below the root and QUOREX_HOME at its "home";
  // answers that home.
  std::filesystem::path use_as_homes() const {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      std::filesystem::create_directories(root / name);
      ::setenv(name, (root / name).c_str(), 1);
    }
    ::setenv("QUOREX_HOME", (root / "home").c_str(), 1);
    return root / "home";
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

}  // namespace quorex::bench
