#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace quorex::testing {

// Points QUOREX_HOME and the XDG folders at fresh temporary folders for one test, and puts
// the old values back afterwards.
class HomeEnv {
 public:
  HomeEnv() {
    set("QUOREX_HOME", dir_.path() / "home");
    set("XDG_CONFIG_HOME", dir_.path() / "config");
    set("XDG_DATA_HOME", dir_.path() / "data");
    set("XDG_CACHE_HOME", dir_.path() / "cache");
    set("XDG_RUNTIME_DIR", dir_.path() / "runtime");
  }
  ~HomeEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  HomeEnv(const HomeEnv&) = delete;
  HomeEnv& operator=(const HomeEnv&) = delete;

  // Also points HOME at a fresh folder, for code that writes into the user's own folders.
  std::filesystem::path use_temporary_user_home() {
    const auto user = dir_.path() / "user";
    std::filesystem::create_directories(user);
    set("HOME", user);
    return user;
  }

  std::filesystem::path home() const { return dir_.path() / "home"; }
  std::filesystem::path data() const { return dir_.path() / "data"; }
  std::filesystem::path cache() const { return dir_.path() / "cache"; }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  void set(const std::string& name, const std::filesystem::path& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  TempDir dir_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quorex::testing
