#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace quorex {

// The whole content of a file; the failure is the I/O error text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quorex
