/*
 * Hands external images to the filesystem services: an image given by URL or as bytes is saved
 * into a folder, while a fetched one goes back to the caller as raw bytes.
 */
#include "commands/external_image_commands.h"

#include "services/filesystem/external_image.h"

namespace quorex::commands {

Result<services::file_ops::FileOperation> download_external_image_cmd(std::string dest_dir, std::string url,
                                                                      std::optional<std::string> suggested_filename) {
  return services::download_external_image(dest_dir, std::move(url), std::move(suggested_filename));
}

Result<services::file_ops::FileOperation> save_external_image_bytes_cmd(std::string dest_dir,
                                                                        std::optional<std::string> suggested_filename,
                                                                        std::vector<std::uint8_t> content,
                                                                        std::optional<std::string> source) {
  const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
  std::optional<std::string_view> name;
  // An absent name stays absent rather than becoming an empty one. A present one is viewed, not
  // copied, so `suggested_filename` has to stay alive and unchanged through the call below.
  if (suggested_filename) name = *suggested_filename;
  return services::save_external_image_bytes(dest_dir, name, bytes, source.value_or("external image"));
}

Result<RawBytes> fetch_remote_image_cmd(std::string url) {
  // A failed fetch ends the command here, before there are bytes to copy.
  auto image = QX_TRY(services::fetch_external_image(url, services::remote_image_limits()));
  return RawBytes{shell::Bytes(image.bytes.begin(), image.bytes.end())};
}

}  // namespace quorex::commands
