/*
 * Maps three image import requests onto blocking commands. Two of them write into an absolute
 * destination directory, from a URL or from bytes sent in the request; the third takes just a URL.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/external_image_commands.h"

namespace quorex::commands::bindings {

void download_external_image_cmd(shell::CommandRequest&& request) {
  // The suggested filename goes through the relative path form because it is a name to use inside
  // destDir, not a location of its own.
  blocking_cmd<"External image import task join error: ", commands::download_external_image_cmd,
               AbsolutePathArg<std::string, "destDir">, Arg<std::string, "url">,
               RelativePathArg<std::optional<std::string>, "suggestedFilename", RelativeBecause::SuggestedName>>(std::move(request));
}

void save_external_image_bytes_cmd(shell::CommandRequest&& request) {
  // Shares its join failure text with the download binding, so that text alone does not tell which
  // of the two imports failed.
  blocking_cmd<"External image import task join error: ", commands::save_external_image_bytes_cmd,
               AbsolutePathArg<std::string, "destDir">, RelativePathArg<std::optional<std::string>, "suggestedFilename", RelativeBecause::SuggestedName>,
               Arg<std::vector<std::uint8_t>, "content">, Arg<std::optional<std::string>, "source">>(
      std::move(request));
}

void fetch_remote_image_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Remote image task join error: ", commands::fetch_remote_image_cmd, Arg<std::string, "url">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
