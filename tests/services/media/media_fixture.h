#pragma once

// Pictures and a fake ffmpeg for the media tests.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "services/media/image_codec.h"

namespace quorex::testing {

// Writes a width × height picture in the format its extension names: a horizontal red
// gradient over green 128, blue 64.
inline void write_picture(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* px = &rgb[(std::size_t(y) * width + x) * 3];
      px[0] = std::uint8_t(x * 255 / std::max<std::uint32_t>(1, width - 1));
      px[1] = 128;
      px[2] = 64;
    }
  }
  auto image = media::image_from_rgb(rgb, width, height);
  const auto ext = media::lower_extension(path.string());
  media::EncodeOptions options;
  options.format = ext == "png"    ? media::EncodeFormat::Png
                   : ext == "webp" ? media::EncodeFormat::Webp
                   : ext == "gif"  ? media::EncodeFormat::Gif
                   : ext == "bmp"  ? media::EncodeFormat::Bmp
                   : ext == "tif"  ? media::EncodeFormat::Tiff
                                   : media::EncodeFormat::Jpeg;
  options.jpeg_quality = 90;
  auto bytes = media::encode_image(*image, options);
  std::ofstream(path, std::ios::binary) << *bytes;
}

inline std::optional<media::PixelSize> picture_size(const std::filesystem::path& path) {
  auto image = media::open_image_by_extension(path.string());
  if (!image) return std::nullopt;
  return media::PixelSize{std::uint32_t(media::image_width(*image)), std::uint32_t(media::image_height(*image))};
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_executable(const std::filesystem::path& path, const std::string& script) {
  std::ofstream(path) << script;
  ::chmod(path.c_str(), 0755);
}

// Sets an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved_) {
      ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// An "ffmpeg" in `bin` that answers -version, writes each run's arguments to runs/<pid>,
// runs `body` (a shell snippet; $out is the output path), and copies `frame` to the output (to
// each output of a run for several pictures). Started to wait on a pipe, it ends at once, so the
// ffmpeg pool gives it up and every picture is a run of its own.
inline void write_fake_ffmpeg(const std::filesystem::path& bin, const std::filesystem::path& frame,
                              const std::string& body = "") {
  std::filesystem::create_directories(bin / "runs");
  write_executable(bin / "ffmpeg", "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                   "if [ \"$1\" = -version ]; then echo 'ffmpeg version 6.0-fake'; exit 0; fi\n"
                                   "for a; do [ \"$a\" = pipe:0 ] && exit 1; done\n"
                                   "for out; do :; done\n"
                                   "printf '%s\\n' \"$@\" > '" + (bin / "runs").string() + "'/$$\n" + body +
                                   "\nfor a; do case \"$a\" in *.tmp.*) cp '" + frame.string() + "' \"$a\";; esac; done"
                                   "\ncp '" + frame.string() + "' \"$out\"\n");
}

}  // namespace quorex::testing

namespace quorex::testing {

// An "exiftool" in `bin` that answers -ver and writes each run's arguments to runs/. For
// "-b -<Tag> <file>" it prints the file <answers>/<Tag> when there is one, for "-Orientation"
// the file <answers>/orientation; `body` (a shell snippet) runs first, with $1 the first argument.
inline void write_fake_exiftool(const std::filesystem::path& bin, const std::filesystem::path& answers,
                                const std::string& body = "") {
  std::filesystem::create_directories(bin / "runs");
  const std::string dir = answers.string();
  write_executable(bin / "exiftool",
                   "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                   "if [ \"$1\" = -ver ]; then echo 12.76; exit 0; fi\n"
                   // Numbered by arrival, so runs that share a timestamp keep their order.
                   "runs='" + (bin / "runs").string() + "'\n"
                   "n=$(ls \"$runs\" | grep -c '^exiftool\\.')\n"
                   "printf '%s\\n' \"$@\" > \"$(mktemp \"$runs/exiftool.$(printf %06d \"$n\").XXXXXX\")\"\n" +
                       body +
                       "\ncase \"$1\" in\n"
                       "  -b) tag=\"${2#-}\"; if [ -f '" + dir + "'/\"$tag\" ]; then cat '" + dir + "'/\"$tag\"; fi;;\n"
                       "  -Orientation) if [ -f '" + dir + "/orientation' ]; then cat '" + dir + "/orientation'; fi;;\n"
                       "esac\nexit 0\n");
}

}  // namespace quorex::testing
