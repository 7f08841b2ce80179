#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/acl.h"
#include "shell/assets.h"
#include "shell/windows.h"

namespace quorex::shell {

struct AppIdentity {
  std::string name;
  std::string version;
  std::string identifier;
  std::string description;
  std::vector<std::string> authors;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of the two-line public-key file
  std::string program;  // the file an install replaces; the running program's when empty
};

// Everything the shell is handed when the program starts; built once, read-only after.
struct StartupContext {
  AppIdentity identity;
  nlohmann::json config;               // the whole application configuration
  std::vector<WindowOptions> windows;  // created by the shell at start-up
  CapabilityTables capabilities;
  UpdaterSettings updater;
  std::array<std::uint8_t, 32 * 32 * 4> default_icon{};  // RGBA, rows top to bottom
  const AssetTable* assets = nullptr;
};

}  // namespace quorex::shell
