/*
 * Table-driven checks of two naming helpers that need no disk or network: one takes the last
 * non-empty path segment of a URL, the other turns an image MIME type into a default file name,
 * and both answer nullopt when they have no name to give.
 */
#include "services/filesystem/external_image_names.h"

#include <gtest/gtest.h>

namespace quorex {
namespace {

TEST(ExternalImageNames, FileNameFromUrl) {
  // Query and fragment are cut but percent escapes stay encoded, so my%20cat.png?size=2#top gives
  // my%20cat.png.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://example.com/images/cat.png", "cat.png"},
      {"https://example.com/images/cat.png/", "cat.png"},
      {"https://example.com/a//", "a"},
      {"https://example.com/my%20cat.png?size=2#top", "my%20cat.png"},
      {"https://example.com/", std::nullopt},
      {"https://example.com", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"not a url", std::nullopt},
      {"/images/cat.png", std::nullopt},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(file_name_from_url(url), expected) << url;
}

TEST(ExternalImageNames, DroppedImageFileName) {
  // Case is ignored, but a parameter or a leading space already makes the type unknown.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"image/png", "dropped-image.png"},     {"IMAGE/PNG", "dropped-image.png"}, {"image/jpeg", "dropped-image.jpg"},
      {"image/svg+xml", "dropped-image.svg"}, {"image/jpg", std::nullopt},        {"image/x-icon", std::nullopt},
      {"image/png; q=1", std::nullopt},       {" image/png", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [type, expected] : cases) EXPECT_EQ(dropped_image_file_name(type), expected) << type;
}

}  // namespace
}  // namespace quorex
