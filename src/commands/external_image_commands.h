#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "services/file_ops/operation_result.h"

namespace quorex::commands {

Result<services::file_ops::FileOperation> download_external_image_cmd(std::string dest_dir, std::string url,
                                                                      std::optional<std::string> suggested_filename);

// A missing source is named "external image".
Result<services::file_ops::FileOperation> save_external_image_bytes_cmd(std::string dest_dir,
                                                                        std::optional<std::string> suggested_filename,
                                                                        std::vector<std::uint8_t> content,
                                                                        std::optional<std::string> source);

// The bytes of a note's remote image, fetched for the page on the person's action (the page
// itself loads nothing from elsewhere). Never relayed for a plug-in.
Result<RawBytes> fetch_remote_image_cmd(std::string url);

}  // namespace quorex::commands
