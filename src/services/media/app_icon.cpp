/*
 * Turns a program path into a cached PNG of its icon and returns that PNG's path. The request is
 * checked and keyed by canonical path, modification time and size; an existing target answers it
 * at once. Otherwise one generation finds the icon names, resolves them to a file, renders it,
 * cuts off the transparent border and publishes the result through a temporary file. The names
 * come either from the desktop entry itself or from the content type guessed from the file's name
 * and first bytes.
 */
#include "services/media/app_icon.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "core/io_error.h"
#include "services/media/icon_theme.h"
#include "services/media/image_codec.h"
#include "services/media/thumbnail_cache.h"

namespace quorex::media {
namespace fs = std::filesystem;

namespace {

bool is_present(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string leading_bytes(const std::string& path) {
  // One read of up to 4096 bytes is enough for guessing a type. Any failure gives an empty string,
  // which leaves the guess to the file name.
  std::array<char, 4096> buffer{};
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

Rect trim_transparent_border(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
  // The bounds start inverted, so the first visible pixel sets all four. They mean nothing while
  // `any` is false.
  std::uint32_t left = width, top = height, right = 0, bottom = 0;
  bool any = false;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (rgba[(std::size_t(y) * width + x) * 4 + 3] <= 8) continue;
      any = true;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (!any) return {0, 0, width, height};
  // Both bounds are inclusive, hence the + 1: visible columns 2 to 5 give a left of 2 and a width
  // of 4.
  return {left, top, right - left + 1, bottom - top + 1};
}

Result<std::vector<std::string>> program_icon_names(const std::string& path) {
  if (lower_extension(path) == "desktop") {
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error)) {
      std::string message = error != nullptr ? error->message : "unreadable";
      if (error != nullptr) g_error_free(error);
      g_key_file_free(file);
      return fail("Failed to read desktop entry: " + message);
    }
    gchar* icon = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON, nullptr);
    g_key_file_free(file);
    // A missing key and an empty value are treated alike; g_free accepts the null of the first
    // case.
    if (icon == nullptr || *icon == '\0') {
      g_free(icon);
      return fail("Desktop entry names no icon: " + path);
    }
    std::string name(icon);
    g_free(icon);
    // Exactly one name is returned here, which is what lets app_icon_thumbnail recognise an
    // absolute path and skip the theme lookup.
    return std::vector<std::string>{name};
  }
  const std::string head = leading_bytes(path);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(),
                                     &uncertain);
  std::vector<std::string> names;
  if (type != nullptr) {
    GIcon* icon = g_content_type_get_icon(type);
    if (icon != nullptr && G_IS_THEMED_ICON(icon)) {
      // The themed names keep the order GIO gives them, and the generic name and the executable
      // icon follow as fallbacks.
      for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name) {
        names.emplace_back(*name);
      }
    }
    if (icon != nullptr) g_object_unref(icon);
    gchar* generic = g_content_type_get_generic_icon_name(type);
    if (generic != nullptr) {
      names.emplace_back(generic);
      g_free(generic);
    }
    g_free(type);
  }
  // Added whatever the guess gave, so this branch never returns an empty list.
  names.emplace_back("application-x-executable");
  return names;
}

Result<std::string> app_icon_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path,
                                       std::uint32_t size) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("Application does not exist");
  const std::string ext = lower_extension(path);
  // One execute bit is enough, whether it belongs to the owner, the group or others; no check is
  // made that this process may run the file.
  const bool executable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  if (ext != "desktop" && ext != "exe" && !executable) return fail("Windows app icons apply to .exe paths");

  std::error_code ignored;
  fs::path canonical = fs::canonical(path, ignored);
  // Resolving links lets several links to one program share a cache entry. When resolving fails,
  // the path is used as given.
  if (ignored) canonical = path;
  struct stat canonical_info {};
  if (::stat(canonical.c_str(), &canonical_info) != 0) return fail("Failed to stat exe: " + io_error_text(errno));
  const auto key = app_icon_cache_key(canonical.string(), modified_unix_ms(canonical_info), size);
  const auto dir = QX_TRY(thumbnail_dir(cache, kAppIconProvider));
  const auto target = dir / (key + ".png");
  if (is_present(target)) return path_text(target);

  return generate_once(target.string(), [&]() -> Result<std::string> {
    // Another request may have published the target between the check above and the start of this
    // callback.
    if (is_present(target)) return path_text(target);
    const int render = static_cast<int>(std::clamp<std::uint32_t>(size, 16, 512));
    // Taken only after the second check, so a request that is already answered does not occupy the
    // generation gate. The pass is held until the callback returns.
    auto pass = thumbnail_generation_gate().acquire();
    const auto names = QX_TRY(program_icon_names(canonical.string()));
    fs::path icon_file;
    if (names.size() == 1 && fs::path(names[0]).is_absolute()) {
      icon_file = names[0];
    } else if (auto found = lookup_icon(names, render, current_icon_theme_search())) {
      icon_file = *found;
    } else {
      return fail(fmt::format("No icon found in the icon theme for {}", names.empty() ? path : names.front()));
    }
    auto rendered = thumbnail_file_in_box(icon_file.string(), std::uint32_t(render));
    if (!rendered) return fail("Failed to load icon " + icon_file.string() + ": " + rendered.error());
    const auto rgba = QX_TRY(to_rgba8(*rendered));
    const auto pixels = QX_TRY(image_pixels(rgba));
    const std::uint32_t w = std::uint32_t(image_width(rgba)), h = std::uint32_t(image_height(rgba));
    if (w == 0 || h == 0) return fail("icon bitmap has zero size");
    const Rect kept = trim_transparent_border(pixels, w, h);
    // The rendering is read once (sequentially); the trim works on the pixels in memory.
    auto trimmed = QX_TRY(image_from_rgba(pixels, w, h));
    // The crop is skipped when the kept rectangle is the whole picture, as it also is for a fully
    // transparent icon.
    if (!(kept == Rect{0, 0, w, h})) trimmed = QX_TRY(crop(trimmed, kept.left, kept.top, kept.width, kept.height));
    auto png = encode_image(trimmed, EncodeOptions{.format = EncodeFormat::Png});
    if (!png) return fail("PNG encode failed: " + png.error());
    const auto temporary = unique_temporary_path(dir, key, "png");
    // Synced before the rename: a hit is never taken for a partly written icon.
    auto written = write_thumbnail_bytes(temporary, *png, "PNG encode failed: ", true);
    if (!written) {
      ::unlink(temporary.c_str());
      return fail(std::move(written).error());
    }
    return publish_thumbnail(cache, temporary, target, "PNG encode failed: ");
  });
}

}  // namespace quorex::media
