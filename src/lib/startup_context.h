#pragma once

#include "core/result.h"
#include "shell/startup_context.h"

namespace quorex::lib {

// Builds the start-up context from the compiled-in configuration, once, before any
// window exists. Runs on a thread of its own with an 8 MiB stack, joined at once.
Result<shell::StartupContext> build_startup_context(const shell::AssetTable& assets);

// The program's logo, 32 by 32 RGBA pixels.
std::array<std::uint8_t, 32 * 32 * 4> default_window_icon();

}  // namespace quorex::lib
