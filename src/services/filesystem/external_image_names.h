#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorex {

// The last non-empty segment of an absolute URL's path, escapes kept; none when the text is
// not such a URL or every segment is empty.
std::optional<std::string> file_name_from_url(std::string_view url);

// "dropped-image" with the extension of an image MIME type ("image/png" and ten more, any
// ASCII case, no parameters); none for any other text.
std::optional<std::string> dropped_image_file_name(std::string_view mime_type);

}  // namespace quorex
