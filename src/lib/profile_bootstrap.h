#pragma once

#include <filesystem>

#include "core/result.h"

namespace quorex::lib {

// Creates whatever part of a current-epoch profile is missing (folders, profile.json, the
// three databases) and the first generation of the Artifact Cache under the cache root.
// Safe to repeat: every step only creates what is missing.
Status bootstrap_profile(const std::filesystem::path& quorex_home, const std::filesystem::path& cache_root);

}  // namespace quorex::lib
