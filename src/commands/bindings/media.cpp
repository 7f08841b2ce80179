/*
 * Binds thumbnail, icon, image editing and cache requests. Single image and video thumbnails first
 * look in a cache and reach the blocking pool just on a miss; a batch of thumbnails is answered
 * later through a callback. Image edits are blocking tasks that read one absolute path and write
 * another, and saving an edited image picks its command by the kind of request body.
 */
#include <variant>

#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/media_commands.h"

namespace quorex::commands::bindings {

namespace {

// A task that answers a cache hit itself, on its own thread; only a miss hands `Generate`
// to the blocking pool, with the same arguments.
template <Key JoinFailure, auto Lookup, auto Generate, class... P>
void cached_blocking_cmd(shell::CommandRequest&& request) {
  // The same parameter list P feeds both Lookup and Generate, so the two commands must accept the
  // same arguments in the same order.
  detail::with_parameters_on_io<P...>(std::move(request), [](const auto& request, auto run, auto values) {
    auto hit = [&] {
      // The lookup consumes its arguments, so it gets a copy. Passing values itself would leave
      // Generate with a moved-from path and format after a miss.
      auto copy = values;
      return detail::call<Lookup>(std::move(copy));
    }();
    // Lookup has three outcomes. A failed lookup is answered as an error here and does not fall
    // through to generating.
    if (!hit) {
      request->reply.error(std::move(hit).error());
      return;
    }
    // The lookup succeeded, and the inner optional tells a hit from a miss: for a hit, *hit is the
    // filled optional and **hit the thumbnail answer itself.
    if (*hit) {
      request->reply.json(*json::to_json(**hit));
      return;
    }
    // A miss: values is untouched by the lookup and can be moved now, as nothing here reads it
    // afterwards.
    detail::answer_from_pool<JoinFailure, Generate>(request, std::move(run), std::move(values));
  });
}

}  // namespace

void get_image_thumbnail_cmd(shell::CommandRequest&& request) {
  // Size is 32 bits wide and quality 8 bits, so a quality above 255 does not fit its type; any
  // narrower range is up to the commands.
  cached_blocking_cmd<"Thumbnail task join error: ", commands::lookup_image_thumbnail_cmd,
                      commands::generate_image_thumbnail_cmd, AppHandle, AbsolutePathArg<std::string, "path">,
                      Arg<std::uint32_t, "size">, Arg<std::string, "format">, Arg<std::uint8_t, "quality">>(
      std::move(request));
}

void get_video_thumbnail_cmd(shell::CommandRequest&& request) {
  cached_blocking_cmd<"Video thumbnail task join error: ", commands::lookup_video_thumbnail_cmd,
                      commands::generate_video_thumbnail_cmd, AppHandle, AbsolutePathArg<std::string, "path">,
                      Arg<std::uint32_t, "size">, Arg<std::string, "format">, Arg<std::uint8_t, "quality">>(
      std::move(request));
}

// Answered when every group of the call has ended, by the thread that ended the last.
void get_image_thumbnails_cmd(shell::CommandRequest&& request) {
  detail::with_parameters_on_io<AppHandle, AbsolutePathArg<std::vector<commands::ImageThumbnailRequest>, "requests">>(
      std::move(request), [](const auto& request, auto run, auto values) {
        // The app handle is read in place while the request list is moved out, which is fine as
        // they are separate tuple elements. The callback copies request and run, since the
        // references passed to this lambda do not last until the answers arrive.
        commands::get_image_thumbnails(
            std::get<0>(values), std::move(std::get<1>(values)),
            [request, run](Result<std::vector<commands::ImageThumbnailAnswer>> answers) {
              // Runs on whichever thread ended last, so the call's trace has to be entered again.
              // The object must keep its name: an unnamed temporary would leave the trace at the
              // end of this statement.
              trace::Entered entered(*run);
              // Returning right after the error keeps the reply to a single answer.
              if (!answers) return request->reply.error(std::move(answers).error());
              auto text = json::to_json(*answers);
              // Encoding can fail even when the thumbnails succeeded, and the caller is then sent
              // that error instead of being left without an answer.
              if (!text) return request->reply.error(std::move(text).error());
              request->reply.json(std::move(*text));
            });
      });
}

void try_resolve_pdf_thumbnail_cmd(shell::CommandRequest&& request) {
  // Bound with task_cmd, which takes no join failure text, unlike the blocking bindings around it.
  task_cmd<commands::try_resolve_pdf_thumbnail_cmd, AppHandle, AbsolutePathArg<std::string, "path">,
           Arg<std::uint32_t, "size">, Arg<std::uint8_t, "quality">>(std::move(request));
}

void save_pdf_thumbnail_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"PDF thumbnail save task join error: ", commands::save_pdf_thumbnail_cmd, WholeRequest>(
      std::move(request));
}

void get_app_icon_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"App icon task join error: ", commands::get_app_icon_cmd, AppHandle, AbsolutePathArg<std::string, "path">,
               Arg<std::uint32_t, "size">>(std::move(request));
}

void get_folder_thumbnail_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Folder thumbnail task join error: ", encoded_reply<commands::get_folder_thumbnail_cmd, commands::encode_folder_thumbnail_reply>, AppHandle,
               AbsolutePathArg<std::string, "path">, Arg<std::uint32_t, "size">, Arg<std::string, "format">,
               Arg<std::uint8_t, "quality">>(std::move(request));
}

void decode_dds_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"DDS decode task join error: ", commands::decode_dds_cmd, AppHandle, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

void resize_image_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Task join error: ", commands::resize_image_cmd, AbsolutePathArg<std::string, "path">,
               Arg<std::uint32_t, "width">, Arg<std::uint32_t, "height">, AbsolutePathArg<std::string, "outputPath">>(
      std::move(request));
}

void crop_image_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Task join error: ", commands::crop_image_cmd, AbsolutePathArg<std::string, "path">, Arg<std::uint32_t, "x">,
               Arg<std::uint32_t, "y">, Arg<std::uint32_t, "width">, Arg<std::uint32_t, "height">,
               AbsolutePathArg<std::string, "outputPath">>(std::move(request));
}

void transform_image_cmd(shell::CommandRequest&& request) {
  // The steps arrive as an ordered list of typed edits. Patch and quality are optional, so an edit
  // may come without either.
  blocking_cmd<"Task join error: ", commands::transform_image_cmd, AbsolutePathArg<std::string, "path">,
               Arg<std::vector<media::ImageEditStep>, "steps">, Arg<std::optional<media::ImagePatch>, "patch">,
               AbsolutePathArg<std::string, "outputPath">, Arg<std::string, "format">,
               Arg<std::optional<std::uint8_t>, "quality">>(std::move(request));
}

void convert_image_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Task join error: ", commands::convert_image_cmd, AbsolutePathArg<std::string, "path">,
               Arg<std::string, "format">, Arg<std::optional<std::uint8_t>, "quality">,
               AbsolutePathArg<std::string, "outputPath">>(std::move(request));
}

void save_edited_image_cmd(shell::CommandRequest&& request) {
  // The body's type picks the command: anything but JSON goes whole to the raw variant, which has
  // no named arguments to bind. The check must come before the request is moved into a binding.
  if (!std::holds_alternative<nlohmann::json>(request.body)) {
    return blocking_cmd<"Task join error: ", commands::save_edited_image_raw_cmd, WholeRequest>(std::move(request));
  }
  // With a JSON body the image data arrives as a string beside its width and height. The source
  // path may be absent, but is bound as an absolute path when given.
  blocking_cmd<"Task join error: ", commands::save_edited_image_cmd, Arg<std::string, "imageData">,
               Arg<std::uint32_t, "width">, Arg<std::uint32_t, "height">, AbsolutePathArg<std::string, "outputPath">,
               Arg<std::string, "format">, Arg<std::optional<std::uint8_t>, "quality">,
               AbsolutePathArg<std::optional<std::string>, "sourcePath">>(std::move(request));
}

void clear_thumbnails_cache_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::clear_thumbnails_cache_cmd, AppHandle>(std::move(request));
}

void prepare_image_thumbnails_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::prepare_image_thumbnails_cmd, AppHandle>(std::move(request));
}

}  // namespace quorex::commands::bindings
