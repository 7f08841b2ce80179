#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex::platform {

struct KernelInfo {
  std::string arch;     // "x86_64", "aarch64", "x86", "arm", … (the machine, named as Rust names it)
  std::string release;  // the kernel release, e.g. "6.1.0-18-amd64"
};

Result<KernelInfo> kernel_info();

// "en_US.UTF-8" → "en-US"; nothing for "C", "POSIX" and an empty name.
std::optional<std::string> posix_locale_to_bcp47(std::string_view locale);

// The user's locale from LC_ALL, then LC_MESSAGES, then LANG (the first one set).
std::optional<std::string> user_locale();

// The desktop's colour preference: "dark" or "light"; nothing when the desktop does not say.
std::optional<std::string> desktop_theme();

}  // namespace quorex::platform
