#pragma once

// Readers for the raw-body form of a call: the bytes, and the `X-Quorex-*` headers that
// carry its other arguments.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "services/filesystem/atomic_write.h"
#include "shell/request.h"
#include "shell/spooled_body.h"

namespace quorex::commands {

inline constexpr std::string_view kPathHeader = "X-Quorex-Path";
inline constexpr std::string_view kExpectedRevisionHeader = "X-Quorex-Expected-Revision";
inline constexpr std::string_view kOverwriteHeader = "X-Quorex-Overwrite";
inline constexpr std::string_view kSizeHeader = "X-Quorex-Size";
inline constexpr std::string_view kQualityHeader = "X-Quorex-Quality";
inline constexpr std::string_view kWidthHeader = "X-Quorex-Width";
inline constexpr std::string_view kHeightHeader = "X-Quorex-Height";
inline constexpr std::string_view kFormatHeader = "X-Quorex-Format";
inline constexpr std::string_view kSourcePathHeader = "X-Quorex-Source-Path";

// The header's first value; only tabs and visible ASCII are accepted.
Result<std::string> read_required_header(const shell::Headers& headers, std::string_view name);
Result<std::uint32_t> read_header_u32(const shell::Headers& headers, std::string_view name);
Result<std::uint8_t> read_header_u8(const shell::Headers& headers, std::string_view name);

// The raw body as it came: in memory, or streamed by the server to a staged file in the
// call's target's folder. A JSON body is refused.
struct RawBody {
  std::string_view bytes;                        // in memory
  std::shared_ptr<shell::SpooledBody> spooled;   // or spooled
};
Result<RawBody> take_raw_request_body(const shell::CommandRequest& request);

// Whether the command `name` takes its raw body streamed to a staged file, and where: in the
// folder of the `X-Quorex-Path` target, an empty place when that path has none (the command
// refuses it by itself). Nothing for any other command. Blocks: it looks at the disk.
std::optional<shell::SpoolPlace> raw_body_spool_path(const std::string& name, const shell::Headers& headers);

// The staged form of a spooled body, for the atomic writes.
services::StagedContent staged_content(shell::SpooledBody& body);

// The percent-decoded `X-Quorex-Path` (or another path header), which must be UTF-8.
Result<std::string> read_path_header(const shell::Headers& headers, std::string_view name = kPathHeader);

}  // namespace quorex::commands
