#pragma once

// The check of a community plug-in's manifest.json before its files are staged: the record's
// keys and value forms, the id rule with the namespace reserved for built-in plug-ins, the
// version grammar and the compatibility with this build.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace quorex::services::plugins {

// The plug-in interface contract this build implements.
inline constexpr std::string_view kSupportedPluginApiVersion = "1.0.0";

// SemVer 2.0.0: MAJOR.MINOR.PATCH, an optional pre-release and optional build metadata.
bool is_valid_semver(std::string_view version);
// -1, 0 or 1; both versions must be valid. Build metadata takes no part.
int compare_semver(std::string_view a, std::string_view b);

// Every fault of a parsed manifest, in the order the checks run; empty when it is valid.
// Objects keep their keys in document order, for the unknown-field message.
std::vector<std::string> validate_manifest(const nlohmann::ordered_json& manifest);

// Arrays and objects nested deeper than this are refused before a tree is built.
inline constexpr int kManifestDepthLimit = 64;

// The manifest text as the install takes it: "Invalid plugin manifest: <faults joined by ', '>"
// (a text that is not JSON has the one fault "Invalid JSON", one nested past
// kManifestDepthLimit "JSON nested deeper than 64 levels"), then "Plugin is not compatible
// with this Quorex build (...)" when `app_version` is below its minAppVersion.
Status check_install_manifest(std::string_view text, std::string_view app_version);

}  // namespace quorex::services::plugins
