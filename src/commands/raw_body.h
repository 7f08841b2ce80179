#pragma once

// Readers for the raw-body form of a call: the bytes, and the `X-Quorex-*` headers that
// carry its other arguments.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "shell/request.h"

namespace quorex::commands {

inline constexpr std::string_view kPathHeader = "X-Quorex-Path";
inline constexpr std::string_view kExpectedRevisionHeader = "X-Quorex-Expected-Revision";
inline constexpr std::string_view kOverwriteHeader = "X-Quorex-Overwrite";
inline constexpr std::string_view kSizeHeader = "X-Quorex-Size";
inline constexpr std::string_view kQualityHeader = "X-Quorex-Quality";

// The header's first value; only tabs and visible ASCII are accepted.
Result<std::string> read_required_header(const shell::Headers& headers, std::string_view name);
Result<std::uint32_t> read_header_u32(const shell::Headers& headers, std::string_view name);
Result<std::uint8_t> read_header_u8(const shell::Headers& headers, std::string_view name);

// The raw body as it came; a JSON body is refused.
Result<std::string_view> take_raw_request_body(const shell::CommandRequest& request);

// The percent-decoded `X-Quorex-Path`, which must be UTF-8.
Result<std::string> read_path_header(const shell::Headers& headers);

}  // namespace quorex::commands
